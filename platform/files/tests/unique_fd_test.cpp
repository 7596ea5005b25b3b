// An owned descriptor: moving hands it over, replacing or dropping it closes it once, and an
// explicit close says how the close went.

#include "platform/files/unique_fd.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <gtest/gtest.h>

namespace platform::files {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

UniqueFd open_null() { return UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); }

TEST(UniqueFd, OwnershipMovesAndTheLastOwnerClosesOnce) {
  UniqueFd first = open_null();
  ASSERT_TRUE(first);
  const int raw = first.get();

  UniqueFd second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), raw);
  EXPECT_TRUE(is_open(raw));

  UniqueFd third = open_null();
  const int other = third.get();
  third = std::move(second);  // the descriptor third held is closed, raw lives on
  EXPECT_FALSE(is_open(other));
  EXPECT_TRUE(is_open(raw));

  {
    UniqueFd last(third.release());
    EXPECT_FALSE(third);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(UniqueFd, CloseReportsTheErrorAndLeavesNothingHeld) {
  UniqueFd open = open_null();
  EXPECT_EQ(open.close(), 0);
  EXPECT_FALSE(open);
  EXPECT_EQ(open.close(), 0);  // nothing held: nothing to report

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd read_end(fds[0]);
  ::close(fds[1]);
  UniqueFd stale(fds[1]);  // a number no longer open
  EXPECT_EQ(stale.close(), EBADF);
  EXPECT_FALSE(stale);
}

}  // namespace
}  // namespace platform::files
