#pragma once
// Single-instance locks (the named mutexes by which a program runs at most once per user).
// A lock is an exclusive flock on "mutex-<name>" in the user's runtime folder: the kernel frees
// it when its holder ends in any way, also when killed, so a crash never blocks the next start.

#include <optional>
#include <string_view>
#include <system_error>

namespace platform::ipc {

class InstanceLock {
 public:
  // Takes the lock when nobody holds it (not even another InstanceLock of this process).
  // Errors: device_or_resource_busy when it is held; invalid_argument for an empty name;
  // permission_denied when the runtime folder is not the user's own or is open to others.
  static std::optional<InstanceLock> try_acquire(std::string_view name, std::error_code& ec);

  InstanceLock(InstanceLock&&) noexcept;
  InstanceLock& operator=(InstanceLock&&) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();  // releases the lock

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform::ipc
