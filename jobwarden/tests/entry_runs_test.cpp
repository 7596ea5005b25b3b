// What a job's run keeps and what it counts.
#include <gtest/gtest.h>

#include "common/status_messages.h"
#include "jobwarden/status/entry_runs.h"

namespace jobwarden {
namespace {

namespace msg = pellanor::common::msg;

constexpr std::uint32_t kJob = 7, kHost = 11, kWarning = 1, kInformation = 2, kDiagnostic = 3;

StatusEntry scheduled() { return {kJob, kHost, kDiagnostic, msg::kScheduled, std::nullopt}; }
StatusEntry refused() { return {kJob, kHost, kWarning, 306, std::nullopt}; }
StatusEntry printer(const std::string& text) { return {kJob, kHost, kInformation, msg::kPrinterStatus, text}; }

TEST(EntryRuns, OneAttemptKeepsItsEntriesLaterAttemptsRepeatingThemAreCounted) {
  EntryRuns runs;
  // One attempt may make the same entry twice (a session's own and its host's report).
  for (bool stored : {runs.admit(scheduled()), runs.admit(refused()), runs.admit(refused())}) EXPECT_TRUE(stored);
  for (int retry = 0; retry < 100; ++retry) {
    EXPECT_FALSE(runs.admit(scheduled()));
    EXPECT_FALSE(runs.admit(refused()));
  }
  // Another job, another host and a new outage are news.
  EXPECT_TRUE(runs.admit({kJob + 1, kHost, kWarning, 306, std::nullopt}));
  EXPECT_TRUE(runs.admit({kJob, kHost + 1, kWarning, 306, std::nullopt}));
  runs.end_outage(kHost);
  EXPECT_TRUE(runs.admit(scheduled()));
  EXPECT_TRUE(runs.admit(refused()));
  const std::vector<StatusEntry> counts = runs.end_run(kJob);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].code, msg::kRepeatsNotStored);
  EXPECT_EQ(counts[0].text, "200");
  // The next run starts afresh.
  EXPECT_TRUE(runs.admit(scheduled()));
  EXPECT_TRUE(runs.end_run(kJob + 2).empty());
}

TEST(EntryRuns, APrintersMessagesAreBoundedAndItsRepeatsCounted) {
  EntryRuns runs;
  std::size_t stored = 0;
  for (int page = 0; page < 1000; ++page) {
    stored += runs.admit(printer("PAGE=" + std::to_string(page)));
    stored += runs.admit(printer("PAGE=0"));
  }
  EXPECT_EQ(stored, EntryRuns::kMostPrinterMessages);
  // The host's own entries are not squeezed out by the printer's.
  EXPECT_TRUE(runs.admit(refused()));
  const std::vector<StatusEntry> counts = runs.end_run(kJob);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].code, msg::kRepeatsNotStored);
  EXPECT_EQ(counts[0].text, "1000");
  EXPECT_EQ(counts[1].code, msg::kPrinterMessagesNotStored);
  EXPECT_EQ(counts[1].text, std::to_string(1000 - EntryRuns::kMostPrinterMessages));
}

}  // namespace
}  // namespace jobwarden
