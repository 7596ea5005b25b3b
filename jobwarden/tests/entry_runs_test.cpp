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

// A job failing over between two hosts: every change of host is news, a return to an earlier
// host included, and every activation is stored (the library announces each, and the status
// window counts them). Only attempts repeating the one before on the same host are counted.
TEST(EntryRuns, EveryChangeOfHostAndEveryActivationIsStored) {
  EntryRuns runs;
  auto entry = [](std::uint32_t host, std::uint32_t level, std::uint32_t code) {
    return StatusEntry{kJob, host, level, code, std::nullopt};
  };
  auto attempt = [&](std::uint32_t host) {
    std::vector<bool> stored;
    for (const StatusEntry& e : {entry(host, kDiagnostic, msg::kScheduled), entry(host, kInformation, msg::kActivated),
                                 entry(host, kWarning, 306)})
      stored.push_back(runs.admit(e));
    return stored;
  };
  for (int change = 0; change < 12; ++change)
    EXPECT_EQ(attempt(change % 2 == 0 ? kHost : kHost + 1), std::vector<bool>({true, true, true})) << change;
  // The same host again and again: its activation is stored, the rest counted.
  for (int retry = 0; retry < 5; ++retry)
    EXPECT_EQ(attempt(kHost + 1), std::vector<bool>({false, true, false})) << retry;
  EXPECT_EQ(attempt(kHost), std::vector<bool>({true, true, true}));
  const std::vector<StatusEntry> counts = runs.end_run(kJob);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].text, "10");
}

// A printer that reports more messages than a run keeps: its report of the job's end, the
// job's outcome, is stored all the same, and so is its start.
TEST(EntryRuns, APrintersReportsOfTheJobsStartAndEndAreAlwaysStored) {
  EntryRuns runs;
  EXPECT_TRUE(runs.admit(printer("@PJL USTATUS JOB\r\nSTART\r\nNAME=\"j\"\r\n")));
  std::size_t stored = 0;
  for (int page = 1; page <= 40; ++page) stored += runs.admit(printer("@PJL USTATUS PAGE\r\n" + std::to_string(page)));
  EXPECT_EQ(stored, EntryRuns::kMostPrinterMessages);
  EXPECT_TRUE(runs.admit(printer("@PJL USTATUS JOB\r\nEND\r\nNAME=\"j\"\r\nPAGES=40\r\n")));
  const std::vector<StatusEntry> counts = runs.end_run(kJob);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].code, msg::kPrinterMessagesNotStored);
  EXPECT_EQ(counts[0].text, std::to_string(40 - EntryRuns::kMostPrinterMessages));
}

// A run keeps its counts where a kill cannot lose them each time they double, so that a few
// writes cover a run of any length; the next start's run begins with what was kept and stores
// it, and a run whose counts were kept says so when it ends.
TEST(EntryRuns, CountsAreKeptEachTimeTheyDoubleAndAKilledRunsCountsResume) {
  EntryRuns runs;
  EXPECT_TRUE(runs.admit(scheduled()));
  EXPECT_TRUE(runs.admit(refused()));
  EXPECT_FALSE(runs.counts_to_keep(kJob)) << "nothing counted yet";
  std::vector<std::uint32_t> kept_at;
  for (std::uint32_t counted = 1; counted <= 40; ++counted) {
    EXPECT_FALSE(runs.admit(counted % 2 ? scheduled() : refused())) << "a repeat is counted";
    if (const auto kept = runs.counts_to_keep(kJob)) {
      EXPECT_EQ(*kept, (CountedEntries{counted, 0}));
      kept_at.push_back(counted);
    }
  }
  EXPECT_EQ(kept_at, (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32}));
  EXPECT_TRUE(runs.counts_kept(kJob));
  EXPECT_EQ(runs.end_run(kJob).front().text, "40");
  EXPECT_FALSE(runs.counts_kept(kJob));

  // The next start: the killed run kept 32 repeats and 3 printer messages.
  EntryRuns next;
  next.resume_counts(kJob, {32, 3});
  EXPECT_TRUE(next.counts_kept(kJob));
  const std::vector<StatusEntry> counts = next.end_run(kJob);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].text, "32");
  EXPECT_EQ(counts[1].text, "3");
}

}  // namespace
}  // namespace jobwarden
