#pragma once
// A backend's root process watching the child that works in the printing user's name. The
// child belongs to that user, who may stop it (SIGSTOP) or otherwise keep it from going on,
// and the scheduler keeps the printer busy for every other user until the backend ends. So
// the parent watches: a stopped child, or one that shows no progress for a bounded time while
// it is not waiting for the job's data, is ended; the scheduler's request to stop (SIGTERM,
// as for a cancelled job) ends the child at once too.
//
// The child shows its progress in memory shared across the fork (WorkPulse): no descriptor,
// so nothing of the parent's is handed to the user's process.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <system_error>

namespace platform::spooler {

class WorkPulse {
 public:
  // Made before the fork; both processes see the same values.
  [[nodiscard]] static std::optional<WorkPulse> create(std::error_code& ec);
  WorkPulse(WorkPulse&& other) noexcept;
  WorkPulse& operator=(WorkPulse&& other) = delete;
  WorkPulse(const WorkPulse&) = delete;
  ~WorkPulse();

  // In the child: a step of the work was done.
  void beat() { shared_->beats.fetch_add(1, std::memory_order_relaxed); }
  // In the child: around a wait for the job's data, which comes at the scheduler's pace (a
  // slow filter), not the child's.
  void set_waiting_for_input(bool waiting) { shared_->waiting.store(waiting, std::memory_order_relaxed); }

  std::uint64_t beats() const { return shared_->beats.load(std::memory_order_relaxed); }
  [[nodiscard]] bool waiting_for_input() const { return shared_->waiting.load(std::memory_order_relaxed); }

 private:
  struct Shared {
    std::atomic<std::uint64_t> beats{0};
    std::atomic<bool> waiting{false};
  };
  explicit WorkPulse(Shared* shared) : shared_(shared) {}
  Shared* shared_;
};

enum class WorkEnd {
  Exited,      // the child ended by itself: `code`
  Killed,      // a signal ended it: `signal`
  Stopped,     // it was stopped; the parent ended it
  Stalled,     // no progress for the stall limit; the parent ended it
  Terminated,  // the scheduler asked the backend to stop; the parent ended the child
};

struct WorkOutcome {
  WorkEnd end = WorkEnd::Exited;
  int code = 0;
  int signal = 0;
};

struct WatchLimits {
  std::chrono::milliseconds stall;        // no progress for this long ends the work
  std::chrono::milliseconds grace{2000};  // for the child to end by itself once asked to stop
};

// Waits for the child `pid`, watching it as above, until it has ended; the child is reaped.
// Termination requests are those of catch_termination() (backend_job.h).
WorkOutcome watch_work(pid_t pid, const WorkPulse& pulse, const WatchLimits& limits);

}  // namespace platform::spooler
