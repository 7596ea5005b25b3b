/*
 * Posts a wake at once when the window is open, else keeps a single pending wake that on_timeout
 * posts once the window opens.
 */
#include "jobwarden/app/wakeup_coalescer.h"

namespace jobwarden {

bool WakeupCoalescer::on_wake(std::int64_t now) {
  if (!window_open(now)) {
    pending_ = true;
    return false;
  }
  pending_ = false;
  last_post_ = now;
  return true;
}

std::optional<std::int64_t> WakeupCoalescer::pending_due() const {
  if (!pending_) return std::nullopt;
  // This is the first second window_open accepts: a post at 10 makes 12 due.
  return last_post_ + 2;
}

bool WakeupCoalescer::on_timeout(std::int64_t now) {
  if (!pending_ || !window_open(now)) return false;
  pending_ = false;
  last_post_ = now;
  return true;
}

}  // namespace jobwarden
