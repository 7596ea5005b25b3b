#pragma once
// The object and lock count of a server process: every live object and every lock a client
// holds on the server counts one. When the count drops to zero the server is told, so that it
// can end once it stays idle.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace platform::com {

class ServerLocks {
 public:
  // `on_idle` runs on the thread whose unlock brought the count to zero.
  explicit ServerLocks(std::function<void()> on_idle = {}) : on_idle_(std::move(on_idle)) {}
  ServerLocks(const ServerLocks&) = delete;
  ServerLocks& operator=(const ServerLocks&) = delete;

  std::int32_t lock() { return count_.fetch_add(1, std::memory_order_acq_rel) + 1; }
  std::int32_t unlock() {
    std::int32_t now = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (now == 0 && on_idle_) on_idle_();
    return now;
  }
  std::int32_t count() const { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::int32_t> count_{0};
  std::function<void()> on_idle_;
};

}  // namespace platform::com
