// Conversation goals against a scripted stream: what each step writes, reads and answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "common/status_messages.h"
#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/lpd/lpd_step_goal.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

// Takes `window` bytes in all, then would block; reads come from `incoming`.
class ScriptedStream final : public CGoalStream {
 public:
  // Every byte accepted by Write and WriteFile, in the order it was accepted; the tests compare it
  // whole against what the step should have put on the wire.
  std::string written;
  std::string incoming;
  // Bytes still accepted before writes return 0 as a full socket would; 1 << 20 = 1048576 by
  // default, and tests shrink it (2 or 3000) to cut a step's text or a file part way.
  std::size_t window = 1 << 20;
  // Takes min(length, window) and shrinks the window by that much, so with window 2 only "\x02"
  // and "1" of "\x02" "123 cfA007pc1\n" go out and the rest stays with the step.
  int Write(const char* data, std::size_t length) override {
    const std::size_t n = std::min(length, window);
    window -= n;
    written.append(data, n);
    return static_cast<int>(n);
  }
  // Sends straight from files as a socket does (sendfile) when `files` is set.
  bool files = false;
  bool sends_files() const override { return files; }
  // Reads with pread at the caller's offset, so the file position is untouched and only `offset`
  // records progress; returns 0 when the window is spent, kFileEnded when the file has no bytes at
  // that offset, and -1 on a read error.
  int WriteFile(int file, std::uint64_t& offset, std::size_t length) override {
    std::string block(std::min(length, window), '\0');
    // An exhausted window returns before any read, so no byte is taken from the file and then
    // dropped.
    if (block.empty()) return 0;
    const ssize_t got = ::pread(file, block.data(), block.size(), static_cast<off_t>(offset));
    if (got <= 0) return got == 0 ? kFileEnded : -1;
    window -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
    written.append(block.data(), static_cast<std::size_t>(got));
    return static_cast<int>(got);
  }
  // Hands out up to `capacity` bytes of `incoming` and removes them, so a second read never sees
  // them again; with `incoming` empty it returns 0, which the steps below take as nothing yet.
  int Read(char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min(capacity, incoming.size());
    incoming.copy(buffer, n);
    incoming.erase(0, n);
    return static_cast<int>(n);
  }
  bool SetNoDelay(bool) override { return true; }
  GoalResult RunSendStep() override { return GoalResult::Idle; }
  GoalResult RunReceiveStep() override { return GoalResult::Idle; }
};

// Keeps the code and text of each status write and ignores the three job identifiers; every other
// store call returns an empty or fixed answer.
class RecordingStore final : public JobStore {
 public:
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  bool set_job_status(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t code,
                      const std::optional<std::string>& text) override {
    // A write without text is kept as "", so expected entries can be plain (code, text) pairs.
    entries.emplace_back(code, text.value_or(""));
    return true;
  }
  JobsFetch get_jobs() override { return {}; }
  JobFetch get_job(std::uint32_t) override { return {}; }
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override { return std::nullopt; }
  bool cancel_job(std::uint32_t) override { return true; }
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t) override { return {}; }
  std::optional<QueueDestinations> read_queue_destinations(std::uint32_t) override { return std::nullopt; }
  bool set_queue_destinations(std::uint32_t, const std::string&) override { return false; }
};

struct NoOwner final : CStatusSource {
  const CStatusSource* Owner() const override { return nullptr; }
};

class GoalsTest : public ::testing::Test {
 protected:
  RecordingStore store_;
  // The fixture members are built in declaration order: store_ before the reporter that writes to
  // it, and reporter_ and source_ before the reports_ that joins them.
  StatusReporter reporter_{store_, [] {}};
  NoOwner source_;
  GoalReports reports_{reporter_, source_};
  ScriptedStream stream_;
  std::string received_;
};

TEST_F(GoalsTest, AStepSendsItsTextAndIsDoneOnAZeroByte) {
  CLpdStepGoal step(std::nullopt, "\x02lp\n", msg::kSendingControlSubcommand, reports_);
  EXPECT_EQ(step.SendStep(stream_), GoalResult::Progress);  // sent; now waits for its answer
  EXPECT_EQ(stream_.written, "\x02lp\n");
  // Nothing is in `incoming` yet, so the step keeps waiting rather than failing.
  EXPECT_EQ(step.ReceiveStep(received_, stream_), GoalResult::Wait);
  stream_.incoming = std::string(1, '\0');
  EXPECT_EQ(step.ReceiveStep(received_, stream_), GoalResult::Done);
  EXPECT_EQ(store_.entries, (std::vector<std::pair<std::uint32_t, std::string>>{{msg::kSendingControlSubcommand, ""}}));
}

TEST_F(GoalsTest, AnswersThatAreNotOneZeroByteFailTheStep) {
  struct Case {
    const char* name;
    std::string answer;
    std::size_t window;  // what the socket takes of the step's text before the answer
    std::string text;    // the %1 of Warning 221
  };
  // In "error text" the stored text is the answer without its leading 0x01 and stops at the zero
  // byte, so "junk" is dropped. With window 2 the step's text was not all sent, so even a zero
  // byte fails, with empty text.
  const Case cases[] = {
      {"negative byte", "\x01", 100, "Spooler sending control file"},
      {"error text", std::string("\x01queue disabled\0junk", 20), 100, "queue disabled"},
      {"zero byte before the step was sent", std::string(1, '\0'), 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_.entries.clear();
    received_.clear();
    stream_.written.clear();
    stream_.window = c.window;
    CLpdStepGoal step(std::nullopt,
                      "\x02"
                      "123 cfA007pc1\n",
                      msg::kSendingControlFile, reports_);
    // The result is not checked: with window 2 the send is still incomplete, and ReceiveStep must
    // fail anyway.
    step.SendStep(stream_);
    stream_.incoming = c.answer;
    EXPECT_EQ(step.ReceiveStep(received_, stream_), GoalResult::Failed);
    ASSERT_EQ(store_.entries.size(), 1u);
    EXPECT_EQ(store_.entries[0], (std::pair<std::uint32_t, std::string>(msg::kNegativeAcknowledgement, c.text)));
  }
}

// Without an acknowledgement the step is done once its bytes and the zero byte are out; an
// acknowledgement the server sends anyway is the next step's answer.
TEST_F(GoalsTest, AStepWithoutAcknowledgementIsDoneWhenWritten) {
  // The first step appends its own zero byte and expects no answer, so the sequence moves on once
  // its 6 bytes are out. The one zero byte received completes the data file step, and only that
  // step's code is recorded.
  CGoalSequence steps;
  auto control = std::make_unique<CLpdStepGoal>(std::nullopt, "Hws1\n", msg::kSendingDataSubcommand, reports_);
  control->SendZeroByte();
  control->NoAck();
  steps.append(std::move(control));
  steps.append(std::make_unique<CLpdStepGoal>(std::nullopt,
                                              "\x03"
                                              "5 dfA001ws1\n",
                                              msg::kSendingDataFile, reports_));
  EXPECT_EQ(steps.SendStep(stream_), GoalResult::Progress);
  EXPECT_EQ(stream_.written, std::string("Hws1\n\0", 6));
  EXPECT_EQ(steps.SendStep(stream_), GoalResult::Progress);
  stream_.incoming = std::string(1, '\0');
  EXPECT_EQ(steps.ReceiveStep(received_, stream_), GoalResult::Done);
  EXPECT_EQ(store_.entries, (std::vector<std::pair<std::uint32_t, std::string>>{{msg::kSendingDataFile, ""}}));
}

// A goal with empty text reports Idle on every send, and an empty set fails as soon as it is asked
// to receive.
TEST_F(GoalsTest, EmptyGoalsNeverFinish) {
  CTextSendGoal empty("");
  EXPECT_EQ(empty.SendStep(stream_), GoalResult::Idle);
  EXPECT_EQ(empty.SendStep(stream_), GoalResult::Idle);
  CGoalSet set;
  EXPECT_EQ(set.ReceiveStep(received_, stream_), GoalResult::Failed);
  EXPECT_EQ(set.DeviceStatusStep(), GoalResult::Idle);
}

// The file step sends exactly the announced length, through its own buffer or straight from
// the file: a file that shrank or grew since fails, and a socket that fills up mid-file takes
// the rest later without a byte lost or sent twice.
TEST_F(GoalsTest, APrintFileThatChangedSizeFailsTheStep) {
  // The process id in the name keeps runs in separate processes from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("goals-" + std::to_string(::getpid()));
  std::string bytes;
  // Letters cycle a..z, so a lost or repeated block changes the content, and the file holds no
  // zero byte.
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>('a' + i % 26);
  std::ofstream(path, std::ios::binary) << bytes;
  for (bool direct : {false, true}) {
    // 10000 matches the file; 12000 announces more than it holds (it shrank) and 8000 less (it
    // grew).
    for (std::uint64_t announced : {10000ull, 12000ull, 8000ull}) {
      SCOPED_TRACE(::testing::Message() << (direct ? "direct " : "buffered ") << announced);
      store_.entries.clear();
      stream_.written.clear();
      stream_.files = direct;
      // 3000 bytes per round: 10000 bytes go as 3000, 3000, 3000 and then 1000 plus the zero byte,
      // and each Wait gets a fresh window, up to 10 rounds.
      stream_.window = 3000;
      PrintFile file;
      ASSERT_TRUE(file.open(path.string()));
      CLpdStepGoal step(FileSource(&file, announced, &reports_), "", 0, reports_);
      step.SendZeroByte();
      GoalResult result = step.SendStep(stream_);
      for (int round = 0; result == GoalResult::Wait && round < 10; ++round) {
        stream_.window = 3000;
        result = step.SendStep(stream_);
      }
      if (announced == 10000) {
        EXPECT_EQ(result, GoalResult::Progress);
        EXPECT_EQ(stream_.written, bytes + std::string(1, '\0'));
      } else {
        EXPECT_EQ(result, GoalResult::Failed);
        // With no zero byte in the file, finding none in `written` shows the closing zero byte
        // never went out.
        EXPECT_EQ(stream_.written.find('\0'), std::string::npos);  // never acknowledged as complete
        EXPECT_EQ(store_.entries,
                  (std::vector<std::pair<std::uint32_t, std::string>>{{msg::kPrintFileMissing, path.string()}}));
      }
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace jobwarden
