#pragma once
// An injectable clock: wall seconds since 1970 (UTC) and monotonic milliseconds. Code that
// schedules or backs off takes a Clock&, so tests can run it in virtual time.

#include <cstdint>

namespace platform::clock {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t wall_seconds() const = 0;  // seconds since 1970-01-01 UTC
  virtual std::int64_t monotonic_ms() const = 0;  // never goes back
};

class SystemClock final : public Clock {
 public:
  std::int64_t wall_seconds() const override;
  std::int64_t monotonic_ms() const override;
};

// Virtual time for tests: moves only when told.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t wall_seconds = 0, std::int64_t monotonic_ms = 0)
      : mono_(monotonic_ms), wall_at_mono_zero_(wall_seconds - monotonic_ms / 1000) {}
  std::int64_t wall_seconds() const override { return wall_at_mono_zero_ + mono_ / 1000; }
  std::int64_t monotonic_ms() const override { return mono_; }
  void advance_ms(std::int64_t ms) { mono_ += ms; }
  void set_wall_seconds(std::int64_t s) { wall_at_mono_zero_ = s - mono_ / 1000; }

 private:
  std::int64_t mono_;
  // The wall clock follows whole seconds of monotonic time from this offset.
  std::int64_t wall_at_mono_zero_;
};

// The process's clock (the system clock unless a test installs another).
Clock& system_clock();

// Makes `clock` the process's clock until another is installed; nullptr goes back to the
// system clock. The caller keeps the clock alive while it is installed. Returns the clock
// installed before (nullptr for the system clock).
Clock* install_clock(Clock* clock);

}  // namespace platform::clock
