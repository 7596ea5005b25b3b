#include "platform/ipc/instance_lock.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/ipc/object_name.h"
#include "platform/ipc/runtime_folder.h"

namespace platform::ipc {

std::optional<InstanceLock> InstanceLock::try_acquire(std::string_view name, std::error_code& ec) {
  ec.clear();
  auto file_name = object_file_name("mutex", name);
  if (!file_name) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  auto folder = RuntimeFolder::open(::geteuid(), true, ec);
  if (!folder) return std::nullopt;
  // The file is never removed: removing a lock file races with a process that just opened it.
  files::UniqueFd fd(::openat(folder->fd(), file_name->c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ec = errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy)
                              : std::error_code(errno, std::system_category());
    return std::nullopt;
  }
  return InstanceLock(std::move(fd));
}

namespace {

// One line of /proc/locks: "<n>: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"
// (hexadecimal device numbers); waiters carry "->" after the number and hold nothing.
std::optional<pid_t> flock_holder_in(const std::string& line, const struct stat& file) {
  unsigned major_number = 0, minor_number = 0;
  unsigned long long inode = 0;
  long pid = 0;
  char kind[16] = {};
  if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major_number, &minor_number, &inode) !=
      5)
    return std::nullopt;
  if (std::string_view(kind) != "FLOCK" || pid <= 0) return std::nullopt;
  if (inode != file.st_ino || major_number != major(file.st_dev) || minor_number != minor(file.st_dev))
    return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::optional<pid_t> InstanceLock::holder(std::string_view name, uid_t uid) {
  auto file_name = object_file_name("mutex", name);
  if (!file_name) return std::nullopt;
  std::error_code ec;
  auto folder = RuntimeFolder::locate(uid, ec);
  if (!folder || folder->fd() < 0) return std::nullopt;
  struct stat file {};
  if (::fstatat(folder->fd(), file_name->c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode))
    return std::nullopt;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (auto pid = flock_holder_in(line, file)) return pid;
  return std::nullopt;
}

}  // namespace platform::ipc
