/*
 * Implements the process clock: SystemClock reads CLOCK_REALTIME and CLOCK_MONOTONIC, and an
 * atomic pointer lets a test install another Clock that system_clock returns instead.
 */
#include <atomic>
#include <ctime>

#include "platform/clock/clock.h"

namespace platform::clock {
namespace {

std::atomic<Clock*> installed{nullptr};

}  // namespace

std::int64_t SystemClock::wall_seconds() const {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::int64_t SystemClock::monotonic_ms() const {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole milliseconds, rounded down: 3 s and 2,500,000 ns give 3002.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

Clock& system_clock() {
  static SystemClock real;
  Clock* clock = installed.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : real;
}

Clock* install_clock(Clock* clock) { return installed.exchange(clock, std::memory_order_acq_rel); }

}  // namespace platform::clock
