/*
 * Tests the credentials of the running process and of the nobody and root accounts, the passing on
 * of PELLANOR_ROOT, and the error codes for an unknown uid and for malformed SIDs. The tests read
 * the real account database and need a nobody account.
 */
#include "platform/identity/credentials.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/identity/names.h"
#include "platform/identity/sid.h"

namespace platform::identity {
namespace {

TEST(Credentials, OfTheRunningProcess) {
  std::error_code ec;
  auto me = current_credentials(ec);
  ASSERT_TRUE(me) << ec.message();
  EXPECT_EQ(me->uid, ::geteuid());
  EXPECT_EQ(me->gid, ::getegid());
  EXPECT_EQ(me->user_name, user_name(::geteuid()).value_or(""));
  EXPECT_EQ(me->sid(), sid_of_uid(::geteuid()));
  // Compares with the kernel's own count of this process's groups.
  EXPECT_EQ(me->groups.size(), static_cast<size_t>(::getgroups(0, nullptr)));
}

TEST(Credentials, OfAnotherUserWithSessionEnvironment) {
  ::unsetenv("PELLANOR_ROOT");
  std::error_code ec;
  auto nobody = credentials_of_sid("S-1-22-1-" + std::to_string(*uid_of_user_name("nobody")), ec);
  ASSERT_TRUE(nobody) << ec.message();
  EXPECT_EQ(nobody->user_name, "nobody");
  // getgrouplist includes the primary group passed to it, so the gid must be in the list.
  EXPECT_NE(std::find(nobody->groups.begin(), nobody->groups.end(), nobody->gid), nobody->groups.end());
  EXPECT_EQ(nobody->env("USER"), "nobody");
  EXPECT_EQ(nobody->env("LOGNAME"), "nobody");
  EXPECT_EQ(nobody->env("HOME"), nobody->home);
  // nobody is not uid 0, so it gets the user PATH.
  EXPECT_EQ(nobody->env("PATH"), "/usr/local/bin:/usr/bin:/bin");
  EXPECT_TRUE(nobody->env("SHELL").has_value());
  EXPECT_FALSE(nobody->env("PELLANOR_ROOT").has_value());
  EXPECT_FALSE(nobody->env("US").has_value());  // names match whole

  auto root = credentials_of_sid("S-1-5-18", ec);
  ASSERT_TRUE(root) << ec.message();
  EXPECT_EQ(root->uid, 0u);
  EXPECT_EQ(root->user_name, "root");
  EXPECT_EQ(root->env("PATH"), "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
}

TEST(Credentials, StateRootIsPassedOn) {
  ::setenv("PELLANOR_ROOT", "/tmp/some-root", 1);
  std::error_code ec;
  auto root = credentials_of_uid(0, ec);
  ::unsetenv("PELLANOR_ROOT");
  ASSERT_TRUE(root) << ec.message();
  EXPECT_EQ(root->env("PELLANOR_ROOT"), "/tmp/some-root");
}

TEST(Credentials, UnknownUserOrBadSidFails) {
  std::error_code ec;
  // A uid the test expects the database not to know, giving ENOENT.
  EXPECT_FALSE(credentials_of_uid(4294967294u, ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  // Root written under the user prefix is refused by uid_of_sid, so the result is EINVAL rather
  // than a lookup.
  EXPECT_FALSE(credentials_of_sid("S-1-22-1-0", ec));
  EXPECT_EQ(ec, std::errc::invalid_argument);
  // The non-digits after the prefix fail in parse_id.
  EXPECT_FALSE(credentials_of_sid("S-1-22-1-../x", ec));
  EXPECT_EQ(ec, std::errc::invalid_argument);
}

}  // namespace
}  // namespace platform::identity
