/*
 * Tests run_as, which runs a callable under given credentials and hands back its int result or an
 * error code. As root, a child that becomes nobody must hold nobody's ids and groups, be unable to
 * take root back and see USER set, while the caller stays uid and gid 0. A signal that kills the
 * work must give operation_canceled, and a throw must give 127. For any user, running as oneself
 * must work, no caller descriptor above stderr may reach the work, and a user without rights must
 * be refused.
 */
#include "platform/identity/run_as.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/identity/names.h"

namespace platform::identity {
namespace {

Credentials credentials_of(const char* name) {
  std::error_code ec;
  // The value() call assumes the name is known to the system; a credentials failure is recorded
  // but yields empty Credentials so the test can continue.
  auto creds = credentials_of_uid(uid_of_user_name(name).value(), ec);
  if (!creds) ADD_FAILURE() << name << ": " << ec.message();
  return creds.value_or(Credentials{});
}

bool all_ids_are(uid_t uid, gid_t gid) {
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  ::getresuid(&ru, &eu, &su);
  ::getresgid(&rg, &eg, &sg);
  // Real, effective and saved ids must all match, since a saved uid of 0 alone would let the
  // process switch back to root.
  return ru == uid && eu == uid && su == uid && rg == gid && eg == gid && sg == gid;
}

std::vector<gid_t> my_groups() {
  // The first call only counts the groups; the second fills the vector, and its return trims it to
  // the entries written.
  std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
  groups.resize(static_cast<size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  // Sorted so that comparing with the expected list ignores order.
  std::sort(groups.begin(), groups.end());
  return groups;
}

class RunAsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  }
};

TEST_F(RunAsRoot, ChildBecomesNobodyForGood) {
  Credentials nobody = credentials_of("nobody");
  auto expected_groups = nobody.groups;
  std::sort(expected_groups.begin(), expected_groups.end());

  // Each failed check sets its own bit, so a failure says which one.
  std::error_code ec;
  const auto checks = [&]() {
    int failed = 0;
    if (!all_ids_are(nobody.uid, nobody.gid)) failed |= 1;
    if (my_groups() != expected_groups) failed |= 2;
    // Any successful attempt to regain root, real or effective, sets the bit.
    if (::setuid(0) == 0 || ::seteuid(0) == 0) failed |= 4;
    if (::setgid(0) == 0 || ::setgroups(0, nullptr) == 0) failed |= 8;
    const char* user = std::getenv("USER");
    if (user == nullptr || std::strcmp(user, "nobody") != 0) failed |= 16;
    std::error_code inner;
    const auto nothing = [] { return 0; };
    // Run from inside the nobody child, this is where the refusal case is covered when the suite
    // itself runs as root.
    if (run_as(credentials_of("root"), nothing, inner) || inner != std::errc::operation_not_permitted) failed |= 32;
    return failed;
  };
  auto result = run_as(nobody, checks, ec);
  ASSERT_TRUE(result) << ec.message();
  // Zero means every check passed; for example, 18 (2|16) would mean wrong groups and a wrong
  // USER.
  EXPECT_EQ(*result, 0);

  // The caller never changed.
  EXPECT_TRUE(all_ids_are(0, 0));
}

TEST_F(RunAsRoot, ResultAndSignalOfTheChild) {
  std::error_code ec;
  const auto answer = [] { return 42; };
  EXPECT_EQ(run_as(credentials_of("nobody"), answer, ec), 42);
  EXPECT_FALSE(ec);

  const auto killed = [] {
    ::raise(SIGKILL);
    return 0;
  };
  // A child ended by a signal yields no result, and ec reports operation_canceled.
  EXPECT_FALSE(run_as(credentials_of("nobody"), killed, ec));
  EXPECT_EQ(ec, std::errc::operation_canceled);

  // An exception ends the child; it never runs on in the caller's code.
  const auto throws = []() -> int { throw 1; };
  EXPECT_EQ(run_as(credentials_of("nobody"), throws, ec), 127);
}

TEST(RunAs, AsOneselfWorksForEveryone) {
  std::error_code ec;
  auto me = current_credentials(ec);
  ASSERT_TRUE(me);
  uid_t parent = ::geteuid();
  // The 7 tells a matching effective uid apart from a mismatch (1) or any other exit result.
  const auto same_user = [parent] { return ::geteuid() == parent ? 7 : 1; };
  EXPECT_EQ(run_as(*me, same_user, ec), 7) << ec.message();
}

// The descriptors of this process above stderr.
int descriptors_above_stderr() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    // The "." and ".." entries parse as 0 and are skipped, as is the descriptor opendir itself
    // holds.
    if (fd > 2 && fd != ::dirfd(dir)) ++count;
  }
  ::closedir(dir);
  return count;
}

// The work runs in another user's name: none of the caller's descriptors (a lock held on a
// file, a pipe, a socket) may stay open in it, or it would keep them from others.
TEST(RunAs, WorkGetsNoneOfTheCallersDescriptors) {
  std::error_code ec;
  auto me = current_credentials(ec);
  ASSERT_TRUE(me);
  auto scratch = std::filesystem::temp_directory_path();
  // The lock is held on an unnamed temporary file; close-on-exec alone must not be what keeps it
  // from the work, and the pipe below lacks even that.
  int locked = ::open(scratch.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(locked, 3);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  int plain[2];
  ASSERT_EQ(::pipe(plain), 0);  // without close-on-exec

  const auto count_descriptors = [] {
    // The work returns 1 if stderr is not open in the child, and 2 if extra descriptors remain.
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0) return 1;  // the standard streams stay
    return descriptors_above_stderr() == 0 ? 0 : 2;
  };
  auto result = run_as(*me, count_descriptors, ec);
  EXPECT_EQ(result, 0) << ec.message();
  ::close(plain[0]);
  ::close(plain[1]);
  ::close(locked);
}

TEST(RunAs, UserWithoutRightsCannotBecomeAnother) {
  if (::geteuid() == 0) GTEST_SKIP() << "covered from inside a child that became nobody";
  std::error_code ec;
  const auto nothing = [] { return 0; };
  EXPECT_FALSE(run_as(credentials_of("root"), nothing, ec));
  EXPECT_EQ(ec, std::errc::operation_not_permitted);
}

}  // namespace
}  // namespace platform::identity
