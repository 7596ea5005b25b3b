// The user of the active desktop session, to whom the backend gives documents of root, as the
// login manager records it.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/identity/active_session.h"
#include "testing/state_root.h"

namespace {

TEST(ActiveSessionTest, TheSeatsActiveUserIsRead) {
  platform::testing::ScopedStateRoot root("seat");
  const auto seat = root.path() / "seat0";
  const std::vector<std::pair<std::string, std::optional<uid_t>>> cases = {
      {"# This is private data. Do not parse.\nACTIVE=c2\nACTIVE_UID=1000\nSESSIONS=c2 c1\n", 1000},
      {"ACTIVE=c2\nSESSIONS=c2\n", std::nullopt},
      {"ACTIVE_UID=\n", std::nullopt},
      {"ACTIVE_UID=10x0\n", std::nullopt},
      {"XACTIVE_UID=5\n", std::nullopt},
  };
  for (const auto& [text, uid] : cases) {
    std::ofstream(seat) << text;
    EXPECT_EQ(platform::identity::active_session_uid(seat), uid) << text;
  }
  EXPECT_EQ(platform::identity::active_session_uid(root.path() / "missing"), std::nullopt);
}

}  // namespace
