// The logic behind the job actions and dialogs, without windows: automatic deletion, the
// failure-notice count, the checks of dropped files, the SLP candidates and attributes, the
// history tree of the properties dialog, and the widths of the job list's columns.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/status_messages.h"
#include "deskpane/job_actions/auto_delete.h"
#include "deskpane/job_actions/dropped_files.h"
#include "deskpane/job_actions/failure_notice.h"
#include "deskpane/job_properties/general_page.h"
#include "deskpane/job_properties/history_tree.h"
#include "deskpane/slp_picker/slp_candidates.h"
#include "deskpane/status_window/job_columns.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

namespace msg = pellanor::common::msg;

constexpr std::uint32_t kPrinted = QSA_JOB_PRINTED;
constexpr std::uint32_t kFailed = QSA_JOB_FAILED;
const LocalDateTime kNow{2026, 12, 14, 12, 0, 0};

// `count` jobs with ids 1.., printed `hours_ago` hours before kNow unless `state` says otherwise.
std::vector<AutoDeleteJob> jobs(int count, int hours_ago, std::uint32_t state = kPrinted) {
  std::vector<AutoDeleteJob> list;
  for (int i = 1; i <= count; ++i) {
    const int hour = 12 - hours_ago % 24;
    list.push_back({static_cast<std::uint32_t>(i),
                    state,
                    {2026, 12, 14 - hours_ago / 24 - (hour < 0 ? 1 : 0), (hour + 24) % 24, 0, 0}});
  }
  return list;
}

std::vector<std::uint32_t> ids(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> list;
  for (std::uint32_t id = first; id <= last; ++id) list.push_back(id);
  return list;
}

TEST(AutoDelete, EachModeDeletesOnlyWhatTheUserChose) {
  struct Case {
    const char* what;
    std::vector<AutoDeleteJob> jobs;
    AutoDeleteSettings settings;
    std::vector<std::uint32_t> deleted;
  };
  std::vector<AutoDeleteJob> mixed = jobs(4, 1);
  mixed[1].completion_status = kFailed;
  mixed[2].completion_status = kPrinted | QSA_JOB_WARNINGS;
  const Case cases[] = {
      {"on print: every printed job, however young", mixed, {0, true, false, 10}, {1, 3, 4}},
      {"on count: the 15 oldest of 25", jobs(25, 200), {0, false, true, 10}, ids(1, 15)},
      {"on count: old jobs within the count stay (no age rule)", jobs(10, 24 * 30), {0, false, true, 10}, {}},
      {"on count: only printed ones among the oldest",
       [] {
         auto list = jobs(12, 1);
         list[0].completion_status = kFailed;
         return list;
       }(),
       {0, false, true, 10},
       {2}},
      {"on count: a count below 10 keeps 10", jobs(12, 1), {0, false, true, 0}, {1, 2}},
      {"on count: a count above 400 keeps 400", jobs(401, 1), {0, false, true, 5000}, {1}},
      {"age, days 0: 13 hours old goes", jobs(1, 13), {0, false, false, 10}, {1}},
      {"age, days 0: 11 hours old stays", jobs(1, 11), {0, false, false, 10}, {}},
      {"age, days 0: exactly 12 hours is half a day, rounded to 0", jobs(1, 12), {0, false, false, 10}, {}},
      {"age, days 2: 2.5 days rounds to 2 and stays", jobs(1, 60), {2, false, false, 10}, {}},
      {"age, days 2: 3 days goes", jobs(1, 72), {2, false, false, 10}, {1}},
      {"age: failed jobs stay", jobs(2, 24 * 30, kFailed), {0, false, false, 10}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jobs_to_auto_delete(c.jobs, c.settings, kNow), c.deleted) << c.what;
  }
}

TEST(AutoDelete, AgesCrossMonthAndYearEnds) {
  EXPECT_EQ(seconds_between({2026, 12, 31, 23, 0, 0}, {2027, 1, 1, 1, 0, 0}), 7200);
  EXPECT_EQ(seconds_between({2028, 2, 28, 12, 0, 0}, {2028, 3, 1, 12, 0, 0}), 2 * 86400);
}

TEST(FailureNotice, TheEleventhReportShowsTheNoticeOnceUntilAReset) {
  FailureNoticeCounter counter;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(counter.report(5, true)) << i;
  EXPECT_EQ(counter.value(), -10);
  EXPECT_TRUE(counter.report(5, true));
  EXPECT_EQ(counter.value(), 5);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(counter.report(5, true));
  // A released job starts the count again.
  counter.reset();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(counter.report(5, true));
  EXPECT_FALSE(counter.report(0, true));  // report 0 resets too
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(counter.report(5, true));
  // Switched off: nothing, until it is switched on.
  EXPECT_FALSE(counter.report(5, false));
  EXPECT_FALSE(counter.report(5, false));
  EXPECT_EQ(counter.value(), -10);
  EXPECT_TRUE(counter.report(7, true));
  // A job id that reads as negative is no report.
  counter.reset();
  EXPECT_FALSE(counter.report(-3, true));
  EXPECT_EQ(counter.value(), 0);
}

TEST(DroppedFiles, OnlyRegularNonEmptyFilesAreAccepted) {
  const auto base =
      std::filesystem::temp_directory_path() / ("deskpane-drops-" + std::to_string(std::random_device()()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  std::ofstream(base / "a.txt") << "print me\n";
  std::ofstream(base / "empty.txt");
  std::filesystem::create_directory(base / "folder");
  std::filesystem::create_symlink(base / "gone.txt", base / "dangling");
  const DropCheck check = check_dropped_files({(base / "a.txt").string(), (base / "folder").string(),
                                               (base / "empty.txt").string(), (base / "dangling").string()});
  EXPECT_EQ(check.accepted, std::vector<std::string>{(base / "a.txt").string()});
  ASSERT_EQ(check.refusals.size(), 3u);
  EXPECT_EQ(check.refusals[0], "\"" + (base / "folder").string() + "\" is a folder and was not printed.");
  EXPECT_NE(check.refusals[1].find("is empty"), std::string::npos);
  EXPECT_NE(check.refusals[2].find("does not exist"), std::string::npos);
  std::filesystem::remove_all(base);
}

std::vector<std::string> texts(const SlpCandidateList& list) {
  std::vector<std::string> out;
  for (const auto& c : list.listed) out.push_back(c.selection_text());
  return out;
}

TEST(SlpCandidates, ItemsSplitAtSemicolonsOrElseCommas) {
  struct Case {
    const char* text;
    std::vector<std::string> listed;
    std::size_t left_out;
  };
  const std::string host39(39, 'h');
  const std::string long_pair = host39 + ":" + std::string(10, 'q');  // 39 + 3 + 10 = 52 > 51
  const Case cases[] = {
      {"a:q1;b:q2,x;c:q3", {"a : q1", "b : q2,x", "c : q3"}, 0},
      {"a:q1,b:q2", {"a : q1", "b : q2"}, 0},
      {"a:q1;nocolon;c:q3", {"a : q1"}, 0},
      {"a:b:c", {"a : b:c"}, 0},
      {"", {}, 0},
      // What the task manager refuses when the pick comes back: blanks inside a part, control
      // bytes, "=", an empty part.
      {"good:q;bad host:q;h:q=x;h:\x01q;h:q\x7f;:q;h:;h:two words", {"good : q"}, 7},
  };
  for (const Case& c : cases) {
    const SlpCandidateList list = parse_slp_candidates(c.text);
    EXPECT_EQ(texts(list), c.listed) << c.text;
    EXPECT_EQ(list.left_out, c.left_out) << c.text;
  }
  // What the task manager could not read back is not offered.
  const SlpCandidateList list = parse_slp_candidates("ok:q;" + long_pair + ";" + std::string(40, 'h') + ":q;" + host39 +
                                                     ":" + std::string(9, 'q'));
  EXPECT_EQ(texts(list), (std::vector<std::string>{"ok : q", host39 + " : " + std::string(9, 'q')}));
  EXPECT_EQ(list.left_out, 2u);
}

TEST(SlpCandidates, AttributesFollowTheCandidatesKey) {
  const std::string attributes =
      "lp1:raw:(location=2nd floor),(color=true);lp2:pcl:(x=y);lp3:q:nothing;lp4:q:(bad),(z=1)";
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(slp_attributes_of(attributes, {"lp1", "raw"}), (Pairs{{"location", "2nd floor"}, {"color", "true"}}));
  EXPECT_EQ(slp_attributes_of(attributes, {"lp2", "pcl"}), (Pairs{{"x", "y"}}));
  EXPECT_EQ(slp_attributes_of(attributes, {"lp3", "q"}), Pairs{});
  EXPECT_EQ(slp_attributes_of(attributes, {"lp4", "q"}), Pairs{});  // an entry without '=' ends the list
  EXPECT_EQ(slp_attributes_of(attributes, {"none", "q"}), Pairs{});
  EXPECT_EQ(slp_attributes_of("h:q:(a=1", {"h", "q"}), Pairs{});  // no closing ')'
}

TEST(JobProperties, GeneralPageTexts) {
  EXPECT_EQ(shown_job_name(std::string(44, 'x')), std::string(44, 'x'));
  const std::string name45 = "abcd" + std::string(41, 'y');
  EXPECT_EQ(shown_job_name(name45), "abcd..." + name45.substr(1));
  EXPECT_EQ(job_state_text(QSA_JOB_FAILED | QSA_JOB_WARNINGS), "Failed (Has Warnings)");
  EXPECT_EQ(job_state_text(QSA_JOB_PRINTED), "Printed");
  EXPECT_EQ(job_state_text(42), "Submitted");
}

TEST(JobProperties, HistoryIsGroupedByHostWithItsMarks) {
  const std::vector<HistoryEntry> history{
      {StatusCategory::Progress, QSA_PROGRESS_STARTED, "", 0},
      {StatusCategory::Progress, QSA_PROGRESS_STARTED, "", 11},
      {StatusCategory::Warning, msg::kNegativeAcknowledgement, "first\r\nsecond\r\n", 11},
      {StatusCategory::Progress, QSA_PROGRESS_FAILED, "", 11},
      {StatusCategory::Diagnostic, 2, "", 22},
      {StatusCategory::Progress, QSA_PROGRESS_STARTED, "", 22},
      {StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, "", 22},
      {StatusCategory::Reset, 0, "", 0},
      {StatusCategory::Progress, QSA_PROGRESS_STARTED, "", 99},
  };
  const auto names = [](std::uint32_t host) -> std::optional<std::string> {
    if (host == 11) return "laser.example.net";
    if (host == 22) return "backup.example.net";
    return std::nullopt;
  };
  const auto tree = build_history_tree(history, {true, false}, names);
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[0].text, "General Job Status");
  EXPECT_EQ(tree[0].icon, 10);
  ASSERT_EQ(tree[0].lines.size(), 2u);
  EXPECT_EQ(tree[0].lines[0].text, "Job started");
  EXPECT_EQ(tree[0].lines[1].text, "");  // a reset entry has no words
  EXPECT_EQ(tree[1].text, "laser.example.net");
  EXPECT_EQ(tree[1].icon, 3);  // started, warned, failed
  ASSERT_EQ(tree[1].lines.size(), 3u);
  EXPECT_EQ(tree[1].lines[1].icon, 8);
  EXPECT_EQ(tree[1].lines[2].icon, 9);
  EXPECT_EQ(tree[1].lines[2].text, "Job failed");
  EXPECT_EQ(tree[2].text, "backup.example.net");
  EXPECT_EQ(tree[2].icon, 2);  // started, succeeded; the diagnostic entry is filtered out
  EXPECT_EQ(tree[2].lines.size(), 2u);
  EXPECT_EQ(tree[3].text, "<Unknown Destination>");
  EXPECT_EQ(tree[3].icon, 1);

  // Diagnostic entries show only with their box, whatever the information box says.
  const auto with_diagnostic = build_history_tree(history, {false, true}, names);
  EXPECT_EQ(with_diagnostic[2].lines.size(), 3u);
  EXPECT_EQ(with_diagnostic[2].lines[0].text.rfind("Diagnostic: \"", 0), 0u);
}

TEST(JobProperties, AWarningsFirstParameterFillsTheMessageAndTheRestHangBelow) {
  StatusParameters parameters = split_lines("one\r\ntwo\r\nthree");
  const std::string text =
      history_line_text({StatusCategory::Warning, msg::kNegativeAcknowledgement, "", 0}, parameters);
  EXPECT_EQ(text, "Warning: \"Negative protocol acknowledgement one\"");
  EXPECT_EQ(parameters.size(), 2u);
  const auto tree =
      build_history_tree({{StatusCategory::Warning, msg::kNegativeAcknowledgement, "one\r\ntwo\r\nthree", 0}}, {}, {});
  ASSERT_EQ(tree[0].lines.size(), 1u);
  EXPECT_EQ(tree[0].lines[0].parameters, (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(tree[0].icon, 11);  // the general node after a warning
}

// The columns after Name keep their widths while Name keeps its least width; a narrower list
// narrows them in proportion to what each has above its own least, never below it.
TEST(JobColumns, NameKeepsItsLeastWidthWhileTheOthersCanGiveIt) {
  const std::vector<int> preferred{120, 165, 165, 165, 200};  // 815 in all
  const std::vector<int> least{60, 80, 80, 80, 80};           // 380 in all, 435 above
  struct Case {
    int room;
    std::vector<int> widths;
  } const cases[] = {
      {1200, preferred},                   // room to spare: Name takes it
      {815 + kNameLeastWidth, preferred},  // exactly enough
      {900, {115, 158, 158, 158, 191}},    // 35 given, each in proportion (rounded up, in order)
      {380 + kNameLeastWidth, least},      // all given
      {300, least},                        // too narrow even so: no column below its least
  };
  for (const Case& c : cases) {
    const std::vector<int> widths = fitted_column_widths(preferred, least, c.room, kNameLeastWidth);
    EXPECT_EQ(widths, c.widths) << "room " << c.room;
    int total = 0;
    for (int width : widths) total += width;
    EXPECT_LE(total, std::max(c.room - kNameLeastWidth, 380)) << "room " << c.room;
  }
  // A column the user made narrower than its least keeps that width.
  EXPECT_EQ(fitted_column_widths({40, 300}, {60, 60}, 200, kNameLeastWidth), (std::vector<int>{40, 60}));
  // Name's least room grows with the list.
  EXPECT_EQ(name_least_width(300), kNameLeastWidth);
  EXPECT_EQ(name_least_width(1000), 300);
}

}  // namespace
}  // namespace deskpane
