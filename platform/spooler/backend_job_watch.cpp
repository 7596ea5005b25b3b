#include "platform/spooler/backend_job_watch.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <thread>

#include <sys/mman.h>
#include <sys/wait.h>

#include "platform/spooler/backend_job.h"

namespace platform::spooler {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTick{100};

// The next change of the child's state: nothing while it runs on.
std::optional<siginfo_t> state_change(pid_t pid, int flags) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, flags | WNOHANG) == 0)
      return info.si_pid == pid ? std::optional<siginfo_t>(info) : std::nullopt;
    if (errno != EINTR) {  // not our child (any more): take it as ended
      info.si_pid = pid;
      info.si_code = CLD_KILLED;
      info.si_status = 0;
      return info;
    }
  }
}

void reap(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 && errno == EINTR) {
  }
}

WorkOutcome ended(pid_t pid, WorkEnd end) {
  ::kill(pid, SIGKILL);  // also ends a stopped child
  reap(pid);
  return {end};
}

// Asks the child to stop as the scheduler asked us (it cleans up after itself), wakes it if
// it was stopped, and ends it when it has not ended within the grace time.
WorkOutcome terminated(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);
  for (const auto until = Clock::now() + grace; Clock::now() < until; std::this_thread::sleep_for(kTick / 2))
    if (auto change = state_change(pid, WEXITED)) return {WorkEnd::Terminated};
  return ended(pid, WorkEnd::Terminated);
}

}  // namespace

std::optional<WorkPulse> WorkPulse::create(std::error_code& ec) {
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  ec.clear();
  return WorkPulse(new (memory) Shared);
}

WorkPulse::WorkPulse(WorkPulse&& other) noexcept : shared_(other.shared_) { other.shared_ = nullptr; }

WorkPulse::~WorkPulse() {
  if (shared_) ::munmap(shared_, sizeof(Shared));
}

WorkOutcome watch_work(pid_t pid, const WorkPulse& pulse, const WatchLimits& limits) {
  std::uint64_t seen = pulse.beats();
  auto last_progress = Clock::now();
  for (;;) {
    if (auto change = state_change(pid, WEXITED | WSTOPPED)) {
      switch (change->si_code) {
        case CLD_EXITED: return {WorkEnd::Exited, change->si_status};
        case CLD_STOPPED:
        case CLD_TRAPPED: return ended(pid, WorkEnd::Stopped);
        default: return {WorkEnd::Killed, 0, change->si_status};
      }
    }
    if (termination_requested()) return terminated(pid, limits.grace);
    const auto now = Clock::now();
    if (const std::uint64_t beats = pulse.beats(); beats != seen || pulse.waiting_for_input()) {
      seen = beats;
      last_progress = now;
    } else if (now - last_progress >= limits.stall) {
      return ended(pid, WorkEnd::Stalled);
    }
    std::this_thread::sleep_for(kTick);  // a SIGTERM cuts it short
  }
}

}  // namespace platform::spooler
