#include "platform/ipc/runtime_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/remembered_folders.h"
#include "platform/ipc/runtime_location.h"
#include "platform/paths/shared_folders.h"

namespace platform::ipc {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// The state root's shared "run" folder when `folder` lies in it.
std::optional<std::filesystem::path> shared_parent(const std::filesystem::path& folder) {
  auto run = paths::shared_folder("run");
  if (run && folder.parent_path() == *run) return run;
  return std::nullopt;
}

// A folder in the state root's "run" folder is only as safe as that folder: it must be root's
// or the state root owner's (its owner could remove or swap what others keep in it).
std::error_code check_parent(const std::filesystem::path& folder) {
  auto run = shared_parent(folder);
  return run ? paths::check_shared_folder(*run) : std::error_code();
}

// Creates the folder itself with mode 0700. Its parent is /tmp, or a state root's shared
// "run" folder, made like /tmp (sticky, open to all) but only by root or the state root's owner.
std::error_code create_folder(const std::filesystem::path& folder) {
  if (auto run = shared_parent(folder)) {
    if (std::error_code ec = paths::make_shared_folder(*run, 01777)) return ec;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  return {};
}

bool fill_address(const std::string& path, sockaddr_un& address, socklen_t& length) {
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// The folder, opened and checked: a real folder of `uid`, closed to group and others.
std::error_code open_checked(const std::filesystem::path& folder, uid_t uid, files::UniqueFd& out) {
  files::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd)
    return errno == ELOOP || errno == ENOTDIR ? std::make_error_code(std::errc::permission_denied) : last_error();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || info.st_uid != uid || (info.st_mode & 077) != 0)
    return std::make_error_code(std::errc::permission_denied);
  out = std::move(fd);
  return {};
}

// Somebody else's folder (or a link, or a file) under the recorded name: the user did not make it.
bool made_by_somebody_else(const std::filesystem::path& folder, uid_t uid) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && (!S_ISDIR(info.st_mode) || info.st_uid != uid);
}

// Sets up this process's own folder: made when missing; one that somebody else made under the
// recorded name moves the user to a new name (a few times at most, should they keep trying).
std::error_code set_up_own(std::filesystem::path& folder, files::UniqueFd& fd) {
  constexpr int kNewNames = 3;
  const uid_t uid = ::geteuid();
  if (std::error_code ec = recorded_runtime_folder(uid, true, folder)) return ec;
  for (int renewed = 0;; ++renewed) {
    if (std::error_code ec = create_folder(folder)) return ec;
    std::error_code ec = open_checked(folder, uid, fd);
    if (!ec || renewed == kNewNames || !made_by_somebody_else(folder, uid)) return ec;
    if ((ec = renew_runtime_folder(folder, folder))) return ec;
  }
}

// The folder at its path, checked without opening it: a real folder of `uid`, closed to group
// and others.
std::error_code look_checked(const std::filesystem::path& folder, uid_t uid) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return last_error();
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0)
    return std::make_error_code(std::errc::permission_denied);
  return {};
}

// The recorded folder of `uid`, passing `check`: the one this process found last, or when
// that fails (moved to a new name, or gone), the one the hive records now.
template <class Check>
std::error_code find_recorded(uid_t uid, std::filesystem::path& folder, Check check) {
  if (auto remembered = remembered_folder(uid)) {
    folder = std::move(*remembered);
    if (!check_parent(folder) && !check(folder)) return {};
  }
  std::error_code ec = recorded_runtime_folder(uid, false, folder);
  if (!ec) ec = check_parent(folder);
  if (!ec) ec = check(folder);
  if (ec) {
    forget_folder(uid);
    return ec;
  }
  remember_folder(uid, folder);
  return {};
}

}  // namespace

std::optional<RuntimeFolder> RuntimeFolder::open(uid_t uid, bool create, std::error_code& ec) {
  ec.clear();
  std::filesystem::path folder;
  files::UniqueFd fd;
  if (create && uid == ::geteuid()) {
    ec = set_up_own(folder, fd);
    if (!ec) remember_folder(uid, folder);
  } else {
    ec = find_recorded(uid, folder, [&](const std::filesystem::path& at) { return open_checked(at, uid, fd); });
  }
  if (ec) return std::nullopt;
  return RuntimeFolder(std::move(fd), uid, folder.string());
}

std::optional<RuntimeFolder> RuntimeFolder::locate(uid_t uid, std::error_code& ec) {
  std::filesystem::path folder;
  ec = find_recorded(uid, folder, [&](const std::filesystem::path& at) { return look_checked(at, uid); });
  if (ec) return std::nullopt;
  return RuntimeFolder(files::UniqueFd(), uid, folder.string());
}

int RuntimeFolder::fd() const {
  if (!fd_) fd_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return fd_.get();
}

bool RuntimeFolder::socket_address(std::string_view name, sockaddr_un& address, socklen_t& length) const {
  if (fill_address(path_ + "/" + std::string(name), address, length)) return true;
  if (fd() < 0) return false;
  return fill_address("/proc/self/fd/" + std::to_string(fd_.get()) + "/" + std::string(name), address, length);
}

}  // namespace platform::ipc
