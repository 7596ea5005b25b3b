/*
 * Checks names both ways for root and nobody. It also checks that unknown ids, unknown names,
 * empty names and names with an embedded NUL all give nothing.
 */
#include "platform/identity/names.h"

#include <gtest/gtest.h>

namespace platform::identity {
namespace {

TEST(Names, UsersAndGroupsBothWays) {
  EXPECT_EQ(user_name(0), "root");
  EXPECT_EQ(uid_of_user_name("root"), uid_t{0});
  EXPECT_EQ(group_name(0), "root");
  EXPECT_EQ(gid_of_group_name("root"), gid_t{0});

  auto nobody = uid_of_user_name("nobody");
  ASSERT_TRUE(nobody.has_value());
  EXPECT_EQ(user_name(*nobody), "nobody");
}

TEST(Names, UnknownOrMalformedGiveNothing) {
  EXPECT_FALSE(user_name(4294967294u).has_value());
  EXPECT_FALSE(group_name(4294967294u).has_value());
  EXPECT_FALSE(uid_of_user_name("no-such-user-here").has_value());
  EXPECT_FALSE(uid_of_user_name("").has_value());
  // Six characters with a NUL at index 4; the lookup must refuse it rather than find root.
  EXPECT_FALSE(uid_of_user_name(std::string_view("root\0x", 6)).has_value());
  EXPECT_FALSE(gid_of_group_name("no-such-group-here").has_value());
  EXPECT_FALSE(gid_of_group_name("").has_value());
}

}  // namespace
}  // namespace platform::identity
