/*
 * Tests the Child handles returned by spawn: readiness of the pidfd, the results of try_wait and
 * wait, kill, and moves. It also checks that dropped children are reaped, either on drop or by the
 * background reaper, including in a forked copy made by run_as. Process state is read from
 * /proc/<pid>/stat to tell a zombie from a pid that is gone.
 */
#include "platform/process/child.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include "platform/identity/run_as.h"
#include "platform/process/spawn.h"
#include "platform/process/tests/test_support.h"

namespace platform::process {
namespace {
using namespace testing;

bool readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

// 'Z' for a zombie, 0 once the pid is gone.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  if (!std::getline(stat, all)) return 0;
  auto close = all.rfind(')');
  // The command name may itself contain parentheses, hence rfind for the last ')'. The state
  // letter sits two characters after it: "42 (a) b) S 1" gives 'S'.
  return close == std::string::npos || close + 2 >= all.size() ? 0 : all[close + 2];
}

// Waits (at most ten seconds) until the process is gone.
bool vanishes(pid_t pid) {
  // 1000 tries 10 ms apart make up the ten-second bound.
  for (int i = 0; i < 1000; ++i) {
    if (state_of(pid) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Child, WatchedThroughItsDescriptorAndTryWait) {
  std::error_code ec;
  auto child = spawn(helper({"sleep", "300"}), ec);
  ASSERT_TRUE(child) << ec.message();
  // The helper sleeps 300 ms, so right after spawn the pidfd is not yet readable, and try_wait
  // returns no status and no error.
  EXPECT_FALSE(readable(child->fd(), 0));
  EXPECT_FALSE(child->try_wait(ec));
  EXPECT_FALSE(ec);

  EXPECT_TRUE(readable(child->fd(), 10000));
  auto status = child->try_wait(ec);
  ASSERT_TRUE(status) << ec.message();
  EXPECT_EQ(*status, (ExitStatus{0, 0}));
  EXPECT_EQ(child->wait(ec), status);  // the status stays
  // The child has been reaped by now, so signalling through its pidfd fails with no_such_process.
  EXPECT_EQ(child->kill(SIGTERM), std::errc::no_such_process);
}

TEST(Child, KillAndWait) {
  std::error_code ec;
  auto child = spawn(helper({"sleep", "60000"}), ec);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->kill(SIGKILL));
  auto status = child->wait(ec);
  ASSERT_TRUE(status) << ec.message();
  EXPECT_FALSE(status->exited());
  EXPECT_EQ(status->signal, SIGKILL);
}

TEST(Child, DroppedChildrenLeaveNoZombie) {
  std::error_code ec;
  pid_t ended_pid = 0, running_pid = 0;
  {
    auto ended = spawn(command({"/bin/true"}), ec);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(readable(ended->fd(), 10000));
    ended_pid = ended->pid();
    // The process has ended but has not been waited for, so it stays a zombie until the Child
    // handle is dropped.
    EXPECT_EQ(state_of(ended_pid), 'Z');
  }
  EXPECT_EQ(state_of(ended_pid), 0);  // reaped when dropped

  {
    auto running = spawn(helper({"sleep", "200"}), ec);
    ASSERT_TRUE(running);
    running_pid = running->pid();
  }
  EXPECT_NE(state_of(running_pid), 0);  // neither killed nor waited for
  // Dropping a running child hands its pidfd to the reaper, which reaps the child after its 200 ms
  // sleep.
  EXPECT_TRUE(vanishes(running_pid));   // and reaped once it ended
}

TEST(Child, DroppedChildrenOfAForkedCopyAreReapedToo) {
  std::error_code ec;
  ASSERT_TRUE(spawn(helper({"sleep", "10"}), ec)) << ec.message();  // dropped: this process's reaper runs
  auto me = identity::current_credentials(ec);
  ASSERT_TRUE(me);
  // The copy that run_as makes has no reaper thread of its parent; it needs its own.
  auto result = identity::run_as(
      *me,
      [] {
        std::error_code inner;
        pid_t pid = 0;
        {
          auto child = spawn(helper({"sleep", "100"}), inner);
          if (!child) return 1;
          pid = child->pid();
        }
        // Returns 0 only if the reaper started inside the copy reaped the dropped child.
        return vanishes(pid) ? 0 : 2;
      },
      ec);
  EXPECT_EQ(result, 0) << ec.message();
}

TEST(Child, MovedChildKeepsTheProcess) {
  std::error_code ec;
  auto first = spawn(helper({"sleep", "50"}), ec);
  ASSERT_TRUE(first);
  pid_t pid = first->pid();
  Child moved = std::move(*first);
  EXPECT_EQ(moved.pid(), pid);
  // The moved-from handle is left with -1 as its descriptor.
  EXPECT_EQ(first->fd(), -1);
  EXPECT_EQ(moved.wait(ec), (ExitStatus{0, 0}));
}

}  // namespace
}  // namespace platform::process
