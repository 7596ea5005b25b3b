/*
 * Locates the shared folders below the state root and checks or makes them, accepting only a real
 * directory owned by root or by the state root's owner. make_shared_folder checks first, makes the
 * folder only when it is missing, and then checks again. A folder another process made in the
 * meantime is judged by the same rule.
 */
#include "platform/paths/shared_folders.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/paths/state_paths.h"

namespace platform::paths {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Root always may; anyone else only when the state root exists and is theirs. Without
// PELLANOR_ROOT, only root qualifies.
bool may_own_shared_folders(uid_t uid) {
  if (uid == 0) return true;
  auto owner = state_root_owner();
  return owner && *owner == uid;
}

}  // namespace

std::optional<uid_t> state_root_owner() {
  auto root = state_root();
  struct stat info {};
  if (!root || ::stat(root->c_str(), &info) != 0) return std::nullopt;
  return info.st_uid;
}

std::optional<std::filesystem::path> shared_folder(const char* name) {
  auto root = state_root();
  if (!root) return std::nullopt;
  return *root / name;
}

std::error_code check_shared_folder(const std::filesystem::path& folder) {
  struct stat info {};
  // lstat, not stat: a link is seen as a link, fails S_ISDIR and is refused.
  if (::lstat(folder.c_str(), &info) != 0) return last_error();
  if (!S_ISDIR(info.st_mode) || !may_own_shared_folders(info.st_uid))
    return std::make_error_code(std::errc::permission_denied);
  return {};
}

std::error_code make_shared_folder(const std::filesystem::path& folder, mode_t mode) {
  std::error_code ec = check_shared_folder(folder);
  // Only a missing folder goes on to be made; success and every other error are returned as they
  // are.
  if (ec != std::errc::no_such_file_or_directory) return ec;
  if (!may_own_shared_folders(::geteuid())) return std::make_error_code(std::errc::permission_denied);
  if (::mkdir(folder.c_str(), mode) == 0) {
    // Exactly `mode` whatever the umask, on the folder just made and nothing it may name now.
    files::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::fchmod(fd.get(), mode) != 0) return last_error();
  } else if (errno != EEXIST) {
    return last_error();
  }
  return check_shared_folder(folder);
}

}  // namespace platform::paths
