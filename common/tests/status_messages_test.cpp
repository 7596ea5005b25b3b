/*
 * Checks the message table through its public lookups. The tests cover strict identifier order and
 * uniqueness, the entry count and end points, and chosen texts and kinds. They also check that
 * every name in status_message_names.h has exactly one text, that unknown identifiers give
 * nothing, and that the banner page keeps its fixed parts.
 */
#include "common/status_messages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace pellanor::common {
namespace {

TEST(StatusMessages, IdentifiersAreUniqueAndOrdered) {
  std::set<std::uint16_t> seen;
  std::uint16_t previous = 0;
  for (const StatusMessage& message : status_messages()) {
    // Starting previous at 0 and demanding strictly greater ids checks the order and also rules
    // out an id of 0; the set is a second check for duplicates.
    EXPECT_GT(message.id, previous);
    previous = message.id;
    EXPECT_TRUE(seen.insert(message.id).second);
    EXPECT_FALSE(message.text.empty()) << message.id;
  }
  // The count and the first and last identifiers must change along with the table whenever an
  // entry is added or removed.
  EXPECT_EQ(seen.size(), 156u);
  EXPECT_EQ(status_messages().front().id, 103);
  EXPECT_EQ(status_messages().back().id, 1034);
}

TEST(StatusMessages, TextsAndKinds) {
  struct Case {
    std::uint32_t id;
    MessageKind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {103, MessageKind::Dialog, "Windows sockets initialization failed."},
      {181, MessageKind::SpoolerStep, "Spooler sending Receive Print Job command"},
      {196, MessageKind::SocketStateName, "FINISH TRANSACTION"},
      {203, MessageKind::JobEvent, "Was pending at shutdown"},
      {241, MessageKind::JobEvent, "Host %1 is suspended"},
      {244, MessageKind::JobEvent, "Jet printer status received:\n%1"},
      {253, MessageKind::JobEvent, "Aborted"},
      {262, MessageKind::JobEvent, "Not canceled"},
      {264, MessageKind::JobEvent, "Unable to open Key %1, for SLP Dynamic Destination."},
      {275, MessageKind::JobEvent, "The task manager cannot start: %1"},
      {300, MessageKind::SocketError, "WSAEACCES:  Permission denied"},
      {352, MessageKind::SocketError, "QSATM_SOCK_UNKNOWN:  Unknown socket error"},
      {910, MessageKind::LevelFormat, "DIAGNOSTIC: Job %1 for host %2:  %3"},
      {1027, MessageKind::ThreadMessageName, "Abort a job"},
      {1033, MessageKind::EventName, "Pella_TMan_Event"},
      {1034, MessageKind::JobEvent, "Resuming host %1"},
  };
  for (const Case& c : cases) {
    const StatusMessage* message = find_status_message(c.id);
    ASSERT_NE(message, nullptr) << c.id;
    EXPECT_EQ(message->kind, c.kind) << c.id;
    EXPECT_EQ(message->text, c.text) << c.id;
  }
}

// A name the programs use without its text would show an empty message; two names for one
// identifier would make two vocabularies again.
TEST(StatusMessages, EveryNamedIdentifierHasItsTextAndOneName) {
  struct Named {
    std::string_view name;
    std::uint16_t id;
  };
  const Named names[] = {
#define PELLANOR_STATUS_MESSAGE(name, id) {#name, id},
#include "common/status_message_names.h"
#undef PELLANOR_STATUS_MESSAGE
  };
  std::map<std::uint16_t, std::string_view> named;
  for (const Named& n : names) {
    EXPECT_FALSE(status_message_text(n.id).empty()) << n.name << " = " << n.id;
    // emplace leaves the map unchanged and returns false when the id is already present, and
    // it->second then holds the first name given to it, which the failure message reports.
    const auto [it, first] = named.emplace(n.id, n.name);
    EXPECT_TRUE(first) << n.name << " and " << it->second << " both name " << n.id;
  }
}

TEST(StatusMessages, MissingIdentifiersGiveNoText) {
  // Covers 0, gaps inside the table, an id past its end, and 65536 + 214, which would find entry
  // 214 if the key were cut to 16 bits.
  for (std::uint32_t id : {0u, 104u, 189u, 266u, 353u, 1028u, 7017u, 65536u + 214u}) {
    EXPECT_EQ(find_status_message(id), nullptr) << id;
    EXPECT_TRUE(status_message_text(id).empty()) << id;
  }
}

TEST(StatusMessages, BannerPageUsesNameHostAndDate) {
  const std::string banner(status_message_text(msg::kBannerPage));
  EXPECT_EQ(banner.rfind("\x1b%-12345X@PJL SET PAGEPROTECT=AUTO\n", 0), 0u);
  EXPECT_NE(banner.find("Name:\x1b*p900X%1"), std::string::npos);
  EXPECT_NE(banner.find("Host:\x1b*p900X%2"), std::string::npos);
  EXPECT_NE(banner.find("Date:\x1b*p900X%6"), std::string::npos);
  // The banner holds no %3 place; only the name, host and date are filled into it.
  EXPECT_EQ(banner.find("%3"), std::string::npos);
  EXPECT_TRUE(
      banner.ends_with("\x1b"
                       "E\x1b%-12345X"));
}

}  // namespace
}  // namespace pellanor::common
