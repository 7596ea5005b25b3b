#include "jobwarden/app/wakeup_coalescer.h"

namespace jobwarden {

bool WakeupCoalescer::OnWake(std::int64_t now) {
  if (!WindowOpen(now)) {
    pending_ = true;
    return false;
  }
  pending_ = false;
  last_post_ = now;
  return true;
}

std::optional<std::int64_t> WakeupCoalescer::PendingDue() const {
  if (!pending_) return std::nullopt;
  return last_post_ + 2;
}

bool WakeupCoalescer::OnTimeout(std::int64_t now) {
  if (!pending_ || !WindowOpen(now)) return false;
  pending_ = false;
  last_post_ = now;
  return true;
}

}  // namespace jobwarden
