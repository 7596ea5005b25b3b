/*
 * Wraps one loop timer. Arm replaces any pending timer, and the callback clears id_ and due_
 * before on_timeout_, so the callback may re-arm.
 */
#include "jobwarden/connection/timeout_timer.h"

#include "jobwarden/scheduling/now.h"

namespace jobwarden {

void CTimeoutTimer::Arm(std::int64_t seconds) {
  Cancel();
  if (seconds <= 0) {
    on_timeout_();
    return;
  }
  due_ = wall_now() + seconds;
  id_ = loop_.set_timer(seconds * 1000, [this] {
    id_ = 0;
    due_ = 0;
    on_timeout_();
  });
}

void CTimeoutTimer::ArmAt(std::int64_t time) { Arm(time - wall_now()); }

void CTimeoutTimer::Cancel() {
  if (id_ == 0) return;
  (void)loop_.kill_timer(id_);
  id_ = 0;
  due_ = 0;
}

}  // namespace jobwarden
