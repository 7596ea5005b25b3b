#pragma once
// Ends an idle server: once the object and lock count has stayed at zero for the time-out
// (5000 ms) after the last object went, or after start-up when no client ever came, it calls
// `end_run` (which posts the quit message to the main thread). It runs on a thread of its
// own and reads time from the process's clock, so tests drive it in virtual time: advance the
// clock, then recheck().
//
// The last check (no new activity, count still zero) and the call of `end_run` happen under
// `shutdown_lock`, the lock under which the main thread withdraws its class objects and looks
// at the count once more before it ends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/com/server_locks.h"

namespace program_frame {

class IdleMonitor {
 public:
  static constexpr std::int64_t kTimeoutMs = 5000;

  IdleMonitor(const platform::com::ServerLocks& locks, std::mutex& shutdown_lock, std::function<void()> end_run,
              std::int64_t timeout_ms = kTimeoutMs);
  ~IdleMonitor();  // stops the thread
  IdleMonitor(const IdleMonitor&) = delete;
  IdleMonitor& operator=(const IdleMonitor&) = delete;

  // Starts the thread; the idle time counts from now. False when no thread could be made.
  [[nodiscard]] bool start();
  // The count dropped to zero: the idle time starts again from now.
  void activity();
  // Look at the clock again now (for a clock that moves without the thread knowing).
  void recheck();

 private:
  void watch();
  [[nodiscard]] bool wait_for_activity(std::unique_lock<std::mutex>& lock);
  // True when the time-out passed without activity; false when activity came first.
  [[nodiscard]] bool idle_for_timeout(std::unique_lock<std::mutex>& lock);

  const platform::com::ServerLocks& locks_;
  std::mutex& shutdown_lock_;
  std::function<void()> end_run_;
  const std::int64_t timeout_ms_;
  std::atomic<bool> activity_{true};               // start-up counts as activity
  std::atomic<std::int64_t> last_activity_ms_{0};  // on the process's clock
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace program_frame
