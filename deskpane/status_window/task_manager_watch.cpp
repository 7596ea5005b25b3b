#include "deskpane/status_window/task_manager_watch.h"

#include <algorithm>
#include <cstdint>

#include "spoolcore/spoolcore.h"

namespace deskpane {

TaskManagerWatch TaskManagerWatch::through_library(std::function<bool()> jobs_waiting) {
  return TaskManagerWatch({std::move(jobs_waiting),
                           [] {
                             std::uint32_t pid = 0;
                             return qsaIsTMRunning(&pid) == 1;
                           },
                           [] { (void)qsaStartupTM(); }});
}

void TaskManagerWatch::tick(Clock::time_point now) {
  if (due_ == Clock::time_point{}) {
    // The program's start has just started the task manager: the first look follows a pause.
    due_ = now + pause_;
    return;
  }
  if (now < due_) return;
  if (calls_.jobs_waiting() && !calls_.running()) {
    calls_.start();
    // Found not running again at the next look: it could not start, so the pause doubles.
    pause_ = std::min(pause_ * 2, std::max(kLongestPause, first_pause_));
  } else {
    pause_ = first_pause_;
  }
  due_ = now + pause_;
}

}  // namespace deskpane
