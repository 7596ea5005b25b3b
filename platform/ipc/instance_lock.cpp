#include "platform/ipc/instance_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace platform::ipc
