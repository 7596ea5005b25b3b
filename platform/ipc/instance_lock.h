#pragma once
// Single-instance locks (the named mutexes by which a program runs at most once per user).
// A lock is an exclusive lock of an open file (F_OFD_SETLK) on "mutex-<name>" in the user's
// runtime folder: the kernel frees it when its holder ends in any way, also when killed, so a
// crash never blocks the next start. The holder writes its process number into the file.

#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <sys/types.h>

#include "platform/files/unique_fd.h"

namespace platform::ipc {

class InstanceLock {
 public:
  // Takes the lock when nobody holds it (not even another InstanceLock of this process).
  // Errors: device_or_resource_busy when it is held; invalid_argument for an empty name;
  // permission_denied when the runtime folder is not the user's own or is open to others.
  static std::optional<InstanceLock> try_acquire(std::string_view name, std::error_code& ec);

  // The process that holds the lock `name` in the runtime folder of `uid` (this process's
  // own state root): the kernel is asked about that one file (F_OFD_GETLK), and the number is
  // the one the holder wrote; nothing when nobody holds it.
  static std::optional<pid_t> holder(std::string_view name, uid_t uid);

  // Destroying it releases the lock.

 private:
  explicit InstanceLock(files::UniqueFd fd) : fd_(std::move(fd)) {}
  files::UniqueFd fd_;
};

}  // namespace platform::ipc
