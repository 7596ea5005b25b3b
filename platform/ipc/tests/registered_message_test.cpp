/*
 * Tests register_message: each name maps to an identifier in 0xC000 to 0xFFFF, letter case does
 * not change it, another process gets the same value, and an empty name gives 0.
 */
#include "platform/ipc/registered_message.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/tests/ipc_test_env.h"

namespace platform::ipc {
namespace {

// Names whose identifiers must all differ from each other.
const char* const kSystemNames[] = {"QSA_TM_MESSAGE", "QSA_UI_MESSAGE", "QSA_SLP_UI_MESSAGE",
                                    "QSA_DO_SETUP_WIZ_MESSAGE", "QSA_DO_VP_WIZ_MESSAGE"};

TEST(RegisteredMessage, SystemNamesGetDistinctIdentifiersInRangeWhateverTheCase) {
  std::set<std::uint32_t> seen;
  for (std::string name : kSystemNames) {
    const std::uint32_t id = register_message(name);
    EXPECT_GE(id, 0xC000u) << name;
    EXPECT_LE(id, 0xFFFFu) << name;
    // insert reports false in second when an earlier name already produced this identifier.
    EXPECT_TRUE(seen.insert(id).second) << name << " collides";
    std::string lower;
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(register_message(lower), id) << name;
  }
  EXPECT_EQ(register_message(""), 0u);
}

TEST(RegisteredMessage, OtherNamesStayInRange) {
  for (const std::string& name :
       std::vector<std::string>{"a", "A longer name with spaces", "\xE4\xF6\xFC", std::string(1000, 'x')}) {
    EXPECT_GE(register_message(name), 0xC000u);
    EXPECT_LE(register_message(name), 0xFFFFu);
  }
}

using RegisteredMessageAcrossProcesses = testing::IpcTest;

TEST_F(RegisteredMessageAcrossProcesses, AnotherProcessGetsTheSameIdentifiers) {
  for (const char* name : kSystemNames) {
    testing::Peer peer({"register-message", name});
    // The peer prints the identifier it got, in decimal, on one line.
    EXPECT_EQ(peer.read_line(), std::to_string(register_message(name))) << name;
    EXPECT_EQ(peer.wait(), 0);
  }
}

}  // namespace
}  // namespace platform::ipc
