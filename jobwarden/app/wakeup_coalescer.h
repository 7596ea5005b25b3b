#pragma once
// The rate window of the wake-up watcher: at most one wake-up message per window. A wake
// inside the window is not dropped but posted once when the window ends, however many came.

#include <cstdint>
#include <optional>

namespace jobwarden {

class WakeupCoalescer {
 public:
  // Times are whole seconds; a post may follow the last one once more than one second has
  // passed (two whole seconds on the clock).
  explicit WakeupCoalescer(std::int64_t start_seconds) : last_post_(start_seconds) {}

  // The event was set at `now`: true when the message is to be posted now.
  [[nodiscard]] bool on_wake(std::int64_t now);
  // When a wake is waiting for the window to end: the time to post it.
  [[nodiscard]] std::optional<std::int64_t> pending_due() const;
  // Time passed without a wake: true when the waiting wake is to be posted now.
  [[nodiscard]] bool on_timeout(std::int64_t now);

 private:
  [[nodiscard]] bool window_open(std::int64_t now) const { return now > last_post_ + 1; }

  std::int64_t last_post_;
  bool pending_ = false;
};

}  // namespace jobwarden
