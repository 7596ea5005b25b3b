/*
 * Checks the text forms of ids. uid 0 maps to S-1-5-18, other uids to S-1-22-1-<uid>, and every
 * gid, 0 included, to S-1-22-2-<gid>. Parsing back must accept only these exact forms: no leading
 * zeros, signs, spaces, suffixes, lower case, wrong kinds or values above 4294967294.
 */
#include "platform/identity/sid.h"

#include <gtest/gtest.h>

#include "platform/identity/local_system.h"

namespace platform::identity {
namespace {

TEST(Sid, TextsOfIds) {
  EXPECT_EQ(sid_of_uid(0), "S-1-5-18");
  EXPECT_EQ(sid_of_uid(1000), "S-1-22-1-1000");
  // 4294967294 is the largest accepted uid, one below (uid_t)-1.
  EXPECT_EQ(sid_of_uid(4294967294u), "S-1-22-1-4294967294");
  EXPECT_EQ(sid_of_gid(0), "S-1-22-2-0");
  EXPECT_EQ(sid_of_gid(65534), "S-1-22-2-65534");
  EXPECT_TRUE(is_local_system(0));
  EXPECT_TRUE(is_local_system_sid(sid_of_uid(kLocalSystemUid)));
}

TEST(Sid, UserSidsAcceptedAndRefused) {
  struct Case {
    const char* text;
    std::optional<uid_t> uid;
  };
  const Case cases[] = {
      {"S-1-5-18", 0},
      {"S-1-22-1-1", 1},
      {"S-1-22-1-1000", 1000},
      {"S-1-22-1-4294967294", 4294967294u},
      {"S-1-22-1-0", std::nullopt},           // root has one name only
      {"S-1-22-1-4294967295", std::nullopt},  // (uid_t)-1 names nobody
      {"S-1-22-1-4294967296", std::nullopt},  // overflow
      {"S-1-22-1-99999999999999999999", std::nullopt},
      {"S-1-22-1-01000", std::nullopt},  // leading zero
      {"S-1-22-1-00", std::nullopt},
      {"S-1-22-1-+1000", std::nullopt},
      {"S-1-22-1--1000", std::nullopt},
      {"S-1-22-1- 1000", std::nullopt},
      {"S-1-22-1-1000 ", std::nullopt},
      {"S-1-22-1-1000/..", std::nullopt},
      {"S-1-22-1-", std::nullopt},
      {"s-1-22-1-1000", std::nullopt},
      {"S-1-22-2-1000", std::nullopt},  // a group is no user
      {"S-1-5-18-1", std::nullopt},
      {"S-1-5-21-1-2-3-1000", std::nullopt},
      {"", std::nullopt},
      {"../S-1-22-1-1000", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uid_of_sid(c.text), c.uid) << c.text;
    // is_user_sid must agree with uid_of_sid on every case.
    EXPECT_EQ(is_user_sid(c.text), c.uid.has_value()) << c.text;
  }
}

TEST(Sid, GroupSidsAcceptedAndRefused) {
  struct Case {
    const char* text;
    std::optional<gid_t> gid;
  };
  const Case cases[] = {
      {"S-1-22-2-0", 0},
      {"S-1-22-2-65534", 65534},
      {"S-1-22-2-4294967295", std::nullopt},
      {"S-1-22-2-007", std::nullopt},
      {"S-1-22-2--7", std::nullopt},
      {"S-1-22-1-7", std::nullopt},
      {"S-1-5-18", std::nullopt},
  };
  // Unlike users, gid 0 has an S-1-22-2 form and is accepted; 4294967295 is refused as for users.
  for (const auto& c : cases) EXPECT_EQ(gid_of_sid(c.text), c.gid) << c.text;
}

TEST(Sid, RoundTrip) {
  // Uid 0 round-trips through S-1-5-18, not through the S-1-22-1 form.
  for (uid_t uid : {0u, 1u, 1000u, 65534u, 4294967294u}) EXPECT_EQ(uid_of_sid(sid_of_uid(uid)), uid);
  for (gid_t gid : {0u, 1u, 65534u}) EXPECT_EQ(gid_of_sid(sid_of_gid(gid)), gid);
}

}  // namespace
}  // namespace platform::identity
