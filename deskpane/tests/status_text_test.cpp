// The status line: decoding entries with the program's copy of the table, and choosing what
// the two panels show.

#include <gtest/gtest.h>

#include "deskpane/status_line/status_summary.h"
#include "deskpane/status_line/status_table.h"
#include "deskpane/status_line/status_text.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

// Decodes `text` as the library would receive it and, through `left`, reports how many of its
// lines the entry did not use, so a case can check how many parameters each code consumes.
std::string decode(StatusCategory category, std::uint32_t code, std::string_view text, std::size_t* left = nullptr) {
  StatusParameters parameters = split_lines(text);
  std::string result = decode_status_entry(category, code, parameters);
  if (left) *left = parameters.size();
  return result;
}

TEST(StatusTable, IsTheSystemTableWithTheProgramsDifferences) {
  // Codes absent from the program's copy read as an empty text, not as an error.
  EXPECT_EQ(status_table_text(241), "Host is suspended");
  for (std::uint32_t missing : {264u, 265u, 1033u, 1034u, 5u, 9999u})
    EXPECT_EQ(status_table_text(missing), "") << missing;
  EXPECT_EQ(status_table_text(217), "Print file %1 opened");
}

TEST(StatusText, SplitLinesEndsEachLineWithCrLf) {
  // Empty input gives no parameters, a trailing CRLF adds no empty one, and leading CRLFs keep
  // their empty lines.
  EXPECT_EQ(split_lines(""), StatusParameters{});
  EXPECT_EQ(split_lines("a\r\nb"), (StatusParameters{"a", "b"}));
  EXPECT_EQ(split_lines("a\r\n"), (StatusParameters{"a"}));
  EXPECT_EQ(split_lines("\r\n\r\nc"), (StatusParameters{"", "", "c"}));
}

TEST(StatusText, EntriesDecodeByCategory) {
  struct Case {
    StatusCategory category;
    std::uint32_t code;
    const char* text;
    const char* decoded;
    std::size_t left;
  };
  // `left` counts unused parameters: 222 fills its placeholder with "3" and leaves 0, while 241
  // has no placeholder and leaves "printhost". Progress codes give fixed words without the
  // category prefix, and Reset and Prompt entries decode to nothing.
  const Case cases[] = {
      {StatusCategory::Diagnostic, 222, "3", "Diagnostic: \"Goal 3 failed\"", 0},
      {StatusCategory::Information, 217, "C:\\spool\\x", "Information: \"Print file C:\\spool\\x opened\"", 0},
      {StatusCategory::Warning, 241, "printhost", "Warning: \"Host is suspended\"", 1},
      {StatusCategory::Warning, 217, "", "Warning: \"Print file  opened\"", 0},  // no text, nothing in its place
      {StatusCategory::Progress, 0, "", "Job started", 0},
      {StatusCategory::Progress, 2, "", "Job succeeded", 0},
      {StatusCategory::Progress, 4, "x", "Job failed", 1},
      {StatusCategory::Progress, 5, "", "", 0},
      {StatusCategory::Progress, 6, "", "Awaiting Dyna Dest Selection", 0},
      {StatusCategory::Progress, 214, "", "General Progress: \"Scheduled\"", 0},
      {StatusCategory::Reset, 217, "x", "", 0},
      {StatusCategory::Prompt, 7017, "", "", 0},
      {StatusCategory::Information, 1034, "h", "Information: \"\"", 1},  // missing from the copy
  };
  for (const Case& c : cases) {
    // 99 matches no case, so a stale value would fail the check.
    std::size_t left = 99;
    EXPECT_EQ(decode(c.category, c.code, c.text, &left), c.decoded) << c.code;
    EXPECT_EQ(left, c.left) << c.code;
  }
}

TEST(StatusText, OnlyTheFirstPlaceholderIsFilled) {
  // 229: "Acknowledgement status %1 received"; a text with a second "%1" keeps it.
  StatusParameters parameters{"%1", "b"};
  // The first parameter "%1" is put in once and the result is not scanned again, so the second
  // "%1" stays literal and only "b" is left over.
  EXPECT_EQ(decode_status_entry(StatusCategory::Diagnostic, 229, parameters),
            "Diagnostic: \"Acknowledgement status %1 received\"");
  EXPECT_EQ(parameters, StatusParameters{"b"});
}

TEST(StatusText, PrinterStatusLinesOfThePjlReadBack) {
  const std::string prefix = "Jet printer status received:";
  struct Case {
    const char* text;
    std::string decoded;
  };
  // Code 244 reads its own lines. "STATUS" then "END" gives the fourth line; "START" gives the
  // third; a PAGE line gives the next line. Otherwise two characters are cut from each end of the
  // first line, so "12345" becomes "3" and "1234" gives nothing.
  const Case cases[] = {
      {"STATUS\r\nEND\r\nNAME=x\r\nPAGES=2", prefix + " End of Job, PAGES=2"},
      {"STATUS\r\nSTART\r\nNAME=x", prefix + " Start of Job: NAME=x"},
      {"@PJL USTATUS PAGE\r\n3", prefix + " [ Page: 3 ]"},
      {"12hello34\r\nCODE=1", prefix + " hello"},
      {"12345", prefix + " 3"},
      {"1234", prefix + " "},  // too short to cut: nothing, no underflow
      {"", prefix + " "},
      {"x\r\nEND", prefix + " End of Job, "},  // missing lines read as empty
  };
  for (const Case& c : cases) {
    std::size_t left = 0;
    EXPECT_EQ(decode(StatusCategory::Information, 244, c.text, &left), "Information: \"" + c.decoded + "\"") << c.text;
    // The parameters remain whole, so `left` equals the number of lines in the text.
    EXPECT_EQ(left, split_lines(c.text).size()) << "244 uses up no parameter";
  }
}

constexpr StatusCategory P = StatusCategory::Progress, W = StatusCategory::Warning, I = StatusCategory::Information,
                         D = StatusCategory::Diagnostic, R = StatusCategory::Reset;

// Adds the warnings flag to a job state, which turns "Job Printing" into "Job Printing (Has
// Warnings)".
std::uint32_t state(std::uint32_t s, bool warnings = false) { return s | (warnings ? QSA_JOB_WARNINGS : 0); }

TEST(StatusSummary, PanelsFromTheHistory) {
  using H = std::vector<HistoryEntry>;
  // History runs oldest first; the outcome comes from the job state and the detail from an entry.
  const H printed{{P, 0, ""}, {I, 217, "C:\\spool\\x"}, {P, 2, ""}};
  auto summary = summarize_status(printed, state(QSA_JOB_PRINTED));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->outcome, "Job Printed");
  EXPECT_EQ(summary->detail, "Information: \"Print file C:\\spool\\x opened\"");
  // `looked_code` is the code of the entry where the detail search stopped.
  EXPECT_EQ(summary->looked_code, 217u);

  // With only the oldest entry there is neither a detail nor a looked code.
  summary = summarize_status(H{{P, 0, ""}}, state(QSA_JOB_STARTED));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->outcome, "Job Started");
  EXPECT_EQ(summary->detail, "");
  EXPECT_FALSE(summary->looked_code);

  // A new job has no history yet: its state, with no text of another job left standing.
  summary = summarize_status(H{}, state(QSA_JOB_SUBMITTED));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->outcome, "Job Submitted");
  EXPECT_EQ(summary->detail, "");
  EXPECT_FALSE(summarize_status(H{}, std::nullopt));
}

TEST(StatusSummary, ALeftOverParameterStopsTheDetailSearch) {
  // Newest first: 241 leaves the host name over, so the older 217 is not taken.
  const std::vector<HistoryEntry> history{{P, 0, ""}, {I, 217, "f"}, {W, 241, "printhost"}};
  // The search starts at 241, the newest entry, whose unused "printhost" ends it, so the detail
  // stays empty and 217 is never read.
  const auto summary = summarize_status(history, state(QSA_JOB_PRINTING, true));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->outcome, "Job Printing (Has Warnings)");
  EXPECT_EQ(summary->detail, "");
  EXPECT_EQ(summary->looked_code, 241u);
}

TEST(StatusSummary, ResetEntriesArePassedOverAndStatesWithoutWordsGiveNothing) {
  // The newest entry is a Reset, so the detail comes from the older Diagnostic 222 with "1" filled
  // in.
  const std::vector<HistoryEntry> history{{P, 0, ""}, {D, 222, "1"}, {R, 217, "x"}};
  auto summary = summarize_status(history, state(QSA_JOB_FAILED));
  ASSERT_TRUE(summary);
  // FAILED gives no outcome words, so the outcome panel stays empty.
  EXPECT_EQ(summary->outcome, "");
  EXPECT_EQ(summary->detail, "Diagnostic: \"Goal 1 failed\"");
  summary = summarize_status(history, std::nullopt);  // a job not in the cache
  EXPECT_EQ(summary->outcome, "");
}

TEST(StatusSummary, TheOldestEntryIsNeverTheOutcomeAndADetailEqualToItIsDropped) {
  // The outcome comes from CANCELLED, not from the oldest Progress 4 entry.
  const std::vector<HistoryEntry> history{{P, 4, ""}, {P, 3, ""}};
  const auto summary = summarize_status(history, state(QSA_JOB_CANCELLED));
  EXPECT_EQ(summary->outcome, "Job Cancelled");
  EXPECT_EQ(summary->detail, "Job cancelled");  // the word of the entry, not the outcome's
}

}  // namespace
}  // namespace deskpane
