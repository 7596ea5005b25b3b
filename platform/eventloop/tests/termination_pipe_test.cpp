// Termination signals written into a pipe: caught, read back in order, and given back.

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>

#include "platform/eventloop/termination_pipe.h"

namespace platform::eventloop {
namespace {

bool readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  // A zero timeout, so it reports readiness at once without waiting.
  return ::poll(&entry, 1, 0) == 1;
}

TEST(TerminationPipeTest, EachSignalArrivesInThePipeInsteadOfEndingTheProcess) {
  std::error_code ec;
  auto pipe = TerminationPipe::catch_signals(ec);
  ASSERT_TRUE(pipe) << ec.message();
  EXPECT_FALSE(readable(pipe->fd()));

  // raise delivers to the calling thread, and the handler runs before raise returns, so each
  // signal is in the pipe at the next line.
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_EQ(::raise(SIGHUP), 0);
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_TRUE(readable(pipe->fd()));
  // take returns the signals in arrival order and empties the pipe, so the next call gives an
  // empty vector.
  EXPECT_EQ(pipe->take(), (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
  EXPECT_FALSE(readable(pipe->fd()));
  EXPECT_TRUE(pipe->take().empty());
}

TEST(TerminationPipeTest, OnePerProcessAndTheFormerActionsReturn) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction original {};
  // SIGHUP is ignored beforehand, to check that this action, not the default, comes back.
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &original), 0);
  {
    std::error_code ec;
    auto pipe = TerminationPipe::catch_signals(ec, {SIGTERM, SIGHUP});
    ASSERT_TRUE(pipe) << ec.message();
    // A second catcher while one exists is refused with device_or_resource_busy.
    EXPECT_FALSE(TerminationPipe::catch_signals(ec));
    EXPECT_EQ(ec, std::errc::device_or_resource_busy);
    // The refused one withdrew nothing of the first.
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The first pipe still catches SIGTERM after the refused attempt.
    EXPECT_EQ(pipe->take(), std::vector<int>{SIGTERM});
  }
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
  // After the pipe is destroyed, SIGHUP is ignored again and SIGTERM is back to its default.
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  ::sigaction(SIGHUP, &original, nullptr);

  // Free again once the first is gone.
  std::error_code ec;
  // Catching succeeds again once the first pipe is destroyed.
  EXPECT_TRUE(TerminationPipe::catch_signals(ec));
}

}  // namespace
}  // namespace platform::eventloop
