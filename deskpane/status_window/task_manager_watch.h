#pragma once
// The task manager is started by the library whenever a job is added, and ends when it has no
// work. One that dies (a crash, a kill) leaves its jobs pending until the next submission: the
// status window looks now and then whether jobs wait while none runs, and starts it then.

#include <chrono>
#include <functional>

namespace deskpane {

class TaskManagerWatch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Calls {
    std::function<bool()> jobs_waiting;  // the user has jobs that have not finished
    std::function<bool()> running;       // the task manager runs
    std::function<void()> start;         // starts it
  };

  explicit TaskManagerWatch(Calls calls) : calls_(std::move(calls)) {}
  // Finds and starts the task manager through the library.
  static TaskManagerWatch through_library(std::function<bool()> jobs_waiting);

  // Called at every tick of the window's timer; looks once a pause is over.
  void tick(Clock::time_point now);
  // The pause between two looks while the task manager runs or nothing waits.
  void set_pause(std::chrono::milliseconds pause) { pause_ = first_pause_ = pause; }

  // Between two looks while the task manager runs or nothing waits: a crash is mended within
  // a minute.
  static constexpr std::chrono::milliseconds kPause{15000};
  // A task manager that is started and ends at once without its jobs (it cannot start) is
  // started ever more rarely, at least once in this time.
  static constexpr std::chrono::milliseconds kLongestPause{600000};

 private:
  Calls calls_;
  std::chrono::milliseconds first_pause_ = kPause;
  std::chrono::milliseconds pause_ = kPause;
  Clock::time_point due_{};
};

}  // namespace deskpane
