/*
 * Checks the system clock against time() and a real sleep, the manual clock's stepping and wall
 * jumps, and that installing a clock redirects system_clock until nullptr restores the real one.
 */
#include "platform/clock/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

namespace platform::clock {
namespace {

TEST(SystemClock, WallSecondsAndMonotonicMilliseconds) {
  SystemClock clock;
  std::int64_t before = std::time(nullptr);
  std::int64_t wall = clock.wall_seconds();
  EXPECT_GE(wall, before);
  EXPECT_LE(wall, std::time(nullptr));

  std::int64_t start = clock.monotonic_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::int64_t later = clock.monotonic_ms();
  EXPECT_GE(later - start, 20);
}

TEST(ManualClock, MovesOnlyWhenTold) {
  // 500/1000 is 0, so the wall offset is the wall time itself; at 2100 ms it adds 2.
  ManualClock clock(1'700'000'000, 500);
  EXPECT_EQ(clock.wall_seconds(), 1'700'000'000);
  EXPECT_EQ(clock.monotonic_ms(), 500);
  clock.advance_ms(1'600);  // monotonic 2100: two whole seconds later than at 500
  EXPECT_EQ(clock.monotonic_ms(), 2'100);
  EXPECT_EQ(clock.wall_seconds(), 1'700'000'002);
  clock.set_wall_seconds(100);  // the wall clock may jump; monotonic time does not
  EXPECT_EQ(clock.wall_seconds(), 100);
  EXPECT_EQ(clock.monotonic_ms(), 2'100);
  // The jump made the offset 100 - 2 = 98; at 3100 ms that gives 98 + 3 = 101.
  clock.advance_ms(1'000);
  EXPECT_EQ(clock.wall_seconds(), 101);
}

TEST(ProcessClock, TestsInstallVirtualTime) {
  ManualClock manual(42, 7);
  EXPECT_EQ(install_clock(&manual), nullptr);
  EXPECT_EQ(system_clock().wall_seconds(), 42);
  manual.advance_ms(3);
  EXPECT_EQ(system_clock().monotonic_ms(), 10);
  EXPECT_EQ(install_clock(nullptr), &manual);
  // Back on the real clock, whose time is far past the manual 42.
  EXPECT_GT(system_clock().wall_seconds(), 1'600'000'000);
}

}  // namespace
}  // namespace platform::clock
