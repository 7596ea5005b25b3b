#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock/clock.h"
#include "program_frame/idle_monitor.h"

namespace program_frame {
namespace {

using namespace std::chrono_literals;

// The monitor in virtual time: the clock moves only when the test says so.
class IdleMonitorTest : public ::testing::Test {
 protected:
  IdleMonitorTest() { platform::clock::install_clock(&clock_); }
  ~IdleMonitorTest() override {
    monitor_.reset();
    platform::clock::install_clock(nullptr);
  }

  void start() {
    monitor_ = std::make_unique<IdleMonitor>(locks_, shutdown_lock_, [this] { ++ends_; });
    ASSERT_TRUE(monitor_->start());
  }
  // Moves the clock and gives the monitor time to look at it.
  int ends_after(std::int64_t ms) {
    clock_.advance_ms(ms);
    monitor_->recheck();
    std::this_thread::sleep_for(30ms);
    return ends_.load();
  }
  bool ends_eventually(std::int64_t ms) {
    clock_.advance_ms(ms);
    for (int i = 0; i < 500 && ends_.load() == 0; ++i) {
      monitor_->recheck();
      std::this_thread::sleep_for(10ms);
    }
    return ends_.load() == 1;
  }
  void object_made() { locks_.lock(); }
  void object_gone() { locks_.unlock(); }

  platform::clock::ManualClock clock_{0, 1000};
  std::mutex shutdown_lock_;
  std::atomic<int> ends_{0};
  std::unique_ptr<IdleMonitor> monitor_;
  platform::com::ServerLocks locks_{[this] { monitor_->activity(); }};
};

TEST_F(IdleMonitorTest, AServerThatNoClientUsedEndsAfterTheTimeout) {
  start();
  EXPECT_EQ(ends_after(4999), 0);
  EXPECT_TRUE(ends_eventually(1));
}

TEST_F(IdleMonitorTest, ALiveObjectKeepsTheServerAndItsReleaseStartsTheTimeout) {
  start();
  object_made();
  EXPECT_EQ(ends_after(60000), 0);
  object_gone();
  EXPECT_EQ(ends_after(4999), 0);
  EXPECT_TRUE(ends_eventually(1));
}

TEST_F(IdleMonitorTest, NewActivityWithinTheTimeoutStartsItAgain) {
  start();
  EXPECT_EQ(ends_after(3000), 0);
  object_made();
  object_gone();
  EXPECT_EQ(ends_after(3000), 0);  // 6000 since start-up, 3000 since the last object went
  EXPECT_EQ(ends_after(1999), 0);
  EXPECT_TRUE(ends_eventually(1));
}

TEST_F(IdleMonitorTest, AfterEndingItWaitsForTheNextActivity) {
  start();
  ASSERT_TRUE(ends_eventually(5000));
  // The main thread found a late client and served it; its release arms the monitor again.
  EXPECT_EQ(ends_after(60000), 1);
  object_made();
  object_gone();
  clock_.advance_ms(5000);
  for (int i = 0; i < 500 && ends_.load() < 2; ++i) {
    monitor_->recheck();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(ends_.load(), 2);
}

}  // namespace
}  // namespace program_frame
