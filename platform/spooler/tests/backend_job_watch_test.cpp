// The backend's parent watching its child: children made here with fork, each doing what a
// printing user's process may do or suffer.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include <unistd.h>

#include "platform/spooler/backend_job.h"
#include "platform/spooler/backend_job_watch.h"

namespace platform::spooler {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr WatchLimits kLimits{300ms, 500ms};

// Forks a child that runs `work` and ends with its result.
pid_t fork_child(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  return pid;
}

bool reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(BackendJobWatchTest, EachWayTheWorkEndsIsTold) {
  std::error_code ec;
  auto pulse = WorkPulse::create(ec);
  ASSERT_TRUE(pulse) << ec.message();
  struct Case {
    const char* what;
    std::function<int()> work;
    WorkEnd end;
  };
  WorkPulse& shared = *pulse;
  const std::vector<Case> cases = {
      {"it ends by itself, beating",
       [&] {
         for (int i = 0; i < 8; ++i) {
           shared.beat();
           std::this_thread::sleep_for(100ms);  // longer in all than the stall limit
         }
         return 7;
       },
       WorkEnd::Exited},
      {"it waits for the job's data longer than the stall limit",
       [&] {
         shared.set_waiting_for_input(true);
         std::this_thread::sleep_for(800ms);
         shared.set_waiting_for_input(false);
         return 7;
       },
       WorkEnd::Exited},
      {"it is stopped", [] { return ::raise(SIGSTOP) == 0 ? 7 : 1; }, WorkEnd::Stopped},
      {"it is stopped while waiting for data",
       [&] {
         shared.set_waiting_for_input(true);
         ::raise(SIGSTOP);
         return 7;
       },
       WorkEnd::Stopped},
      {"it makes no progress", [] { return ::pause(); }, WorkEnd::Stalled},
      {"a signal ends it", [] { return ::raise(SIGKILL); }, WorkEnd::Killed},
  };
  for (const auto& c : cases) {
    shared.set_waiting_for_input(false);
    const pid_t pid = fork_child(c.work);
    ASSERT_GT(pid, 0);
    const auto started = Clock::now();
    const WorkOutcome outcome = watch_work(pid, shared, kLimits);
    EXPECT_EQ(outcome.end, c.end) << c.what;
    if (c.end == WorkEnd::Exited) {
      EXPECT_EQ(outcome.code, 7) << c.what;
    }
    if (c.end == WorkEnd::Killed) {
      EXPECT_EQ(outcome.signal, SIGKILL) << c.what;
    }
    if (c.end == WorkEnd::Stopped) {
      EXPECT_LT(Clock::now() - started, 2s) << c.what;
    }
    EXPECT_TRUE(reaped(pid)) << c.what;
  }
}

// The scheduler's SIGTERM ends a stopped child too, and one that does not end by itself
// within the grace time.
TEST(BackendJobWatchTest, TheSchedulersRequestToStopEndsTheWork) {
  std::error_code ec;
  auto pulse = WorkPulse::create(ec);
  ASSERT_TRUE(pulse) << ec.message();
  catch_termination();
  pulse->set_waiting_for_input(true);  // so that only the request can end the watch
  ::signal(SIGTERM, SIG_IGN);          // the child's copy keeps working after the request
  const pid_t pid = fork_child([] {
    for (;;) ::pause();
    return 0;
  });
  catch_termination();
  ASSERT_GT(pid, 0);
  std::thread request([] {
    std::this_thread::sleep_for(200ms);
    ::kill(::getpid(), SIGTERM);
  });
  const auto started = Clock::now();
  const WorkOutcome outcome = watch_work(pid, *pulse, kLimits);
  request.join();
  EXPECT_EQ(outcome.end, WorkEnd::Terminated);
  EXPECT_LT(Clock::now() - started, 3s);
  EXPECT_TRUE(reaped(pid));
}

}  // namespace
}  // namespace platform::spooler
