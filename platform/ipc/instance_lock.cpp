#include "platform/ipc/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/object_name.h"
#include "platform/ipc/runtime_folder.h"

namespace platform::ipc {
namespace {

// The whole file, however long it grows. An open file description's lock (not flock, which
// the kernel answers no question about; not a process's lock, which any close of the file in
// that process would drop), so that whoever may open the file can ask who holds it.
struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// The holder's process number from the lock file; it writes it just after taking the lock.
std::optional<pid_t> recorded_holder(int fd) {
  char text[24] = {};
  for (int attempt = 0; attempt < 50; ++attempt) {
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got > 0) {
      text[got] = '\0';
      char* end = nullptr;
      const long pid = std::strtol(text, &end, 10);
      if (end != text && *end == '\0' && pid > 0) return static_cast<pid_t>(pid);
    }
    ::usleep(1000);  // taken a moment ago, not written yet
  }
  return std::nullopt;
}

}  // namespace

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
  struct flock whole = whole_file(F_WRLCK);
  int result;
  do {
    result = ::fcntl(fd.get(), F_OFD_SETLK, &whole);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ec = errno == EAGAIN || errno == EACCES ? std::make_error_code(std::errc::device_or_resource_busy)
                                            : std::error_code(errno, std::system_category());
    return std::nullopt;
  }
  // Who holds it: the kernel tells only that an open file does, so the holder writes its number.
  const std::string pid = std::to_string(::getpid());
  if (::ftruncate(fd.get(), 0) != 0 ||
      ::pwrite(fd.get(), pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  return InstanceLock(std::move(fd));
}

std::optional<pid_t> InstanceLock::holder(std::string_view name, uid_t uid) {
  auto file_name = object_file_name("mutex", name);
  if (!file_name) return std::nullopt;
  std::error_code ec;
  auto folder = RuntimeFolder::locate(uid, ec);
  if (!folder || folder->fd() < 0) return std::nullopt;
  // The kernel is asked about this one file: what another user does elsewhere costs nothing here.
  files::UniqueFd fd(::openat(folder->fd(), file_name->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat file {};
  if (!fd || ::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
  struct flock probe = whole_file(F_WRLCK);
  if (::fcntl(fd.get(), F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return std::nullopt;
  return recorded_holder(fd.get());
}

}  // namespace platform::ipc
