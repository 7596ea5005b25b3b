// The status window's look for jobs left waiting while no task manager runs.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "deskpane/status_window/task_manager_watch.h"

namespace deskpane {
namespace {

using namespace std::chrono_literals;
using Clock = TaskManagerWatch::Clock;

// What the watch sees, and the starts it made.
struct Seen {
  bool waiting = true;
  bool running = false;
  bool starts_stay = false;  // a start makes it run (until the test says otherwise)
  std::vector<int> starts;
};

// The window's ticks, every 500 ms from `from_ms` to `to_ms` after `begin`.
void tick_for(TaskManagerWatch& watch, Clock::time_point begin, int from_ms, int to_ms) {
  for (int ms = from_ms; ms < to_ms; ms += 500) watch.tick(begin + std::chrono::milliseconds(ms));
}

TEST(TaskManagerWatch, StartsItOnlyWhileJobsWaitAndNoneRunsAndMoreRarelyWhenItCannotStart) {
  const Clock::time_point begin = Clock::now();
  Seen run;
  TaskManagerWatch watch({[&] { return run.waiting; }, [&] { return run.running; },
                          [&] {
                            run.starts.push_back(0);
                            run.running = run.starts_stay;
                          }});
  // Started by the program's own start: the first look follows a pause, and finds it running.
  run.running = true;
  tick_for(watch, begin, 0, 20000);
  EXPECT_TRUE(run.starts.empty());
  // Nothing waits: a task manager that is gone is not started.
  run.running = false;
  run.waiting = false;
  tick_for(watch, begin, 20000, 40000);
  EXPECT_TRUE(run.starts.empty());
  // Jobs wait and none runs (it was killed): started at the next look, within the pause.
  run.waiting = true;
  run.starts_stay = true;
  tick_for(watch, begin, 40000, 40000 + static_cast<int>(TaskManagerWatch::kPause.count()) + 500);
  EXPECT_EQ(run.starts.size(), 1u);
  // It cannot start (it ends at once): started again at pauses that double.
  run.running = false;
  run.starts_stay = false;
  run.starts.clear();
  std::vector<int> at;
  for (int ms = 60000; ms < 60000 + 20 * 60000; ms += 500) {
    const std::size_t before = run.starts.size();
    watch.tick(begin + std::chrono::milliseconds(ms));
    if (run.starts.size() != before) at.push_back(ms);
  }
  ASSERT_GE(at.size(), 4u);
  for (std::size_t i = 2; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], at[i - 1] - at[i - 2]) << i;
  EXPECT_LE(at.back() - at[at.size() - 2], static_cast<int>(TaskManagerWatch::kLongestPause.count()));
  EXPECT_LT(at.size(), 12u);  // not at every look
}

}  // namespace
}  // namespace deskpane
