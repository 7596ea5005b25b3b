#pragma once
// A connection's time-out: one timer on the loop, armed for a number of seconds and cancelled
// or re-armed freely. A cancelled timer never fires, even when its tick is already due.

#include <cstdint>
#include <functional>

#include "platform/eventloop/event_loop.h"

namespace jobwarden {

class CTimeoutTimer {
 public:
  CTimeoutTimer(platform::eventloop::EventLoop& loop, std::function<void()> on_timeout)
      : loop_(loop), on_timeout_(std::move(on_timeout)) {}
  ~CTimeoutTimer() { Cancel(); }
  CTimeoutTimer(const CTimeoutTimer&) = delete;
  CTimeoutTimer& operator=(const CTimeoutTimer&) = delete;

  // Seconds from now; 0 or less times out at once, inside this call.
  void Arm(std::int64_t seconds);
  void ArmAt(std::int64_t time);
  void Cancel();
  [[nodiscard]] bool IsArmed() const { return id_ != 0; }
  // Seconds since 1970, 0 when not armed.
  std::int64_t DueTime() const { return due_; }

 private:
  platform::eventloop::EventLoop& loop_;
  std::function<void()> on_timeout_;
  platform::eventloop::TimerId id_ = 0;
  std::int64_t due_ = 0;
};

}  // namespace jobwarden
