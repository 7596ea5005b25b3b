// The cancel, abort and shutdown paths.
#include "common/status_messages.h"
#include "jobwarden/tests/jobwarden_fixture.h"

namespace jobwarden::testing {

namespace msg = pellanor::common::msg;

namespace {

// Job states that the tests compare against `state(job)`.
constexpr std::uint32_t kStarted = QSA_JOB_STARTED, kFailed = QSA_JOB_FAILED, kCancelled = QSA_JOB_CANCELLED;

// Every test starts from `JobwardenTest` with destinations 1 and 2 on hosts 11 and 12, both in
// queue 100. The fixture also holds two submitted jobs, one of them already in a session on host
// 11.
class CommandsTest : public JobwardenTest {
 protected:
  // Two jobs on one host: the first is being sent, the second waits behind it.
  void SetUp() override {
    JobwardenTest::SetUp();
    add_destination(1, 11);
    add_destination(2, 12);
    add_queue(100, {1, 2});
    const std::uint32_t first = submit(100);
    const std::uint32_t second = submit(100);
    start_app();
    // After `start_app` host 11 must hold a live session, or the reads below would dereference
    // null.
    ASSERT_NE(sessions_.session_of(11), nullptr);
    running_ = sessions_.session_of(11)->binding().JobId();
    // The test does not fix which submitted job gets host 11's session, so the other one is taken
    // as queued: if the session holds `second`, `queued_` is `first`.
    queued_ = running_ == first ? second : first;
  }
  std::uint32_t running_ = 0;
  std::uint32_t queued_ = 0;
};

TEST_F(CommandsTest, AQueuedJobIsDroppedAtOnce) {
  struct Case {
    std::uint32_t command;
    std::uint32_t report;
  };
  // Each case adds a third job behind the busy host and stops it before any session takes it up;
  // the pair maps each stop command to the report its drop must leave.
  for (Case c : {Case{TM_CMD_CANCEL_JOB, msg::kQueuedCanceled}, Case{TM_CMD_ABORT_JOB, msg::kQueuedAborted}}) {
    const std::uint32_t job = submit(100);
    command(TM_CMD_NEW_JOB, job);
    command(c.command, job);
    const std::vector<Entry> tail = {{D, msg::kUnscheduled, 11}, {I, c.report, 11}, {P, QSA_PROGRESS_CANCELLED, 11}};
    const std::vector<Entry> all = history(job);
    // Keeps `all.end() - 3` inside the history; only these last three entries are compared,
    // earlier ones are not.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(std::vector<Entry>(all.end() - 3, all.end()), tail) << c.command;
    EXPECT_EQ(state(job), kCancelled);
  }
  // Ending the running job's session lets the scheduler start whatever it still holds; every start
  // recorded must be one of the fixture's two jobs, so neither stopped job was ever sent.
  sessions_.session_of(11)->Complete(0);
  pump();
  for (const auto& start : sessions_.starts()) EXPECT_TRUE(start.job == running_ || start.job == queued_);
}

// A job cancelled or aborted while it waited behind a busy host, then reprinted: the task
// manager holds nothing of it any more, so the reprint is taken up and sent.
TEST_F(CommandsTest, AReprintOfAJobStoppedWhileItWaitedIsSent) {
  for (std::uint32_t stop : {TM_CMD_CANCEL_JOB, TM_CMD_ABORT_JOB}) {
    const std::uint32_t job = submit(100);
    command(TM_CMD_NEW_JOB, job);
    command(stop, job);
    // The stopped job is gone from the scheduler, which is what lets the reprint be taken up
    // again.
    EXPECT_EQ(scheduler().FindJob(job), nullptr) << stop;
    ASSERT_EQ(qsaReprintJob(job, 0), ResultCode::Success);
    command(TM_CMD_NEW_JOB, job);  // the library's wake-up
    ASSERT_NE(scheduler().FindJob(job), nullptr) << stop;
    // At most four rounds: each completes whatever session host 11 holds, the fixture's jobs ahead
    // of the reprint included, and stops early once the reprint is printed.
    for (int done = 0; done < 4 && state(job) != QSA_JOB_PRINTED; ++done) {
      if (FakeSession* session = sessions_.session_of(11)) session->Complete(0);
      pump();
    }
    EXPECT_EQ(state(job), QSA_JOB_PRINTED) << stop;
  }
}

TEST_F(CommandsTest, TheJobBeingSentStopsWhenTheSessionEndsAsExpected) {
  struct Case {
    std::uint32_t command;
    std::uint32_t initiated;
    std::uint32_t end_code;
    std::uint32_t state_message;
  };
  // Sessions only record a stop, so each case chooses the end code its session reports.
  sessions_.complete_on_abort = false;
  const Case cases[] = {
      {TM_CMD_CANCEL_JOB, msg::kCancelInitiated, msg::kGracefullyShutDown, msg::kCancelRequested},
      {TM_CMD_ABORT_JOB, msg::kAbortInitiated, msg::kConnectionAborted, msg::kAbortRequested},
  };
  // The first case stops the job host 11 holds at the start; the second stops whichever job host
  // 11 has taken up after that.
  for (const Case& c : cases) {
    FakeSession* session = sessions_.session_of(11);
    ASSERT_NE(session, nullptr);
    const std::uint32_t job = session->binding().JobId();
    command(c.command, job);
    // A cancel must reach the session's `Cancel`, an abort its `Abort`.
    EXPECT_TRUE(c.command == TM_CMD_CANCEL_JOB ? session->cancelled() : session->aborted());
    EXPECT_TRUE(has_entry(job, {I, c.initiated, 11}));
    session->Complete(c.end_code);
    pump();
    // The last four entries must carry the end code, the stop's state message, and a cancelled
    // progress for host 11 and for host 0.
    const std::vector<Entry> tail = {
        {W, c.end_code, 11}, {I, c.state_message, 11}, {P, QSA_PROGRESS_CANCELLED, 11}, {P, QSA_PROGRESS_CANCELLED, 0}};
    const std::vector<Entry> all = history(job);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<Entry>(all.end() - 4, all.end()), tail) << c.command;
    EXPECT_EQ(state(job), kCancelled);
  }
}

// A stop that does not go as asked: the session ends with another failure, the host reports
// that the stop failed, and the job fails for good on that host and goes to no other.
TEST_F(CommandsTest, AJobWhoseStopEndedOtherwiseFailsForGood) {
  struct Case {
    std::uint32_t command;
    std::uint32_t stop_failed;
  };
  sessions_.complete_on_abort = false;
  for (Case c : {Case{TM_CMD_CANCEL_JOB, msg::kNotCanceled}, Case{TM_CMD_ABORT_JOB, msg::kAbortFailed}}) {
    FakeSession* session = sessions_.session_of(11);
    ASSERT_NE(session, nullptr);
    const std::uint32_t job = session->binding().JobId();
    command(c.command, job);
    // The session ends with a retryable failure instead of the end the stop asked for.
    session->Complete(msg::kSocketGoalFailed);
    pump();
    const std::vector<Entry> tail = {{W, msg::kSocketGoalFailed, 11},
                                     {W, c.stop_failed, 11},
                                     {P, QSA_PROGRESS_FAILED, 11},
                                     {P, QSA_PROGRESS_FAILED, 0}};
    const std::vector<Entry> all = history(job);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<Entry>(all.end() - 4, all.end()), tail) << c.command;
    EXPECT_EQ(state(job), kFailed);
    // Host 12 serves the same queue, so a start of this job there would mean it failed over after
    // its stop.
    for (const auto& start : sessions_.starts()) EXPECT_FALSE(start.job == job && start.host == 12) << c.command;
  }
}

TEST_F(CommandsTest, AJobWhoseCancelWasAskedIsNeverSentElsewhere) {
  command(TM_CMD_CANCEL_JOB, running_);
  // The session fails instead of stopping in order.
  sessions_.session_of(11)->Complete(msg::kSocketGoalFailed);
  pump();
  EXPECT_TRUE(has_entry(running_, {W, msg::kNotCanceled, 11}));
  EXPECT_TRUE(has_entry(running_, {P, QSA_PROGRESS_FAILED, 11}));
  EXPECT_EQ(state(running_), kFailed);
  for (const auto& start : sessions_.starts()) EXPECT_FALSE(start.job == running_ && start.host == 12);
}

// The job is submitted without a new-job command, so no host holds it; both reports carry host 0.
TEST_F(CommandsTest, ACommandForAJobNoHostHoldsIsReported) {
  const std::uint32_t job = submit(100);
  command(TM_CMD_ABORT_JOB, job);
  command(TM_CMD_CANCEL_JOB, job);
  EXPECT_TRUE(has_entry(job, {I, msg::kNotAborted, 0}));
  EXPECT_TRUE(has_entry(job, {I, msg::kNotCancelled, 0}));
}

TEST_F(CommandsTest, AFatalShutdownLeavesTheJobsPendingForTheNextStart) {
  // With the store refusing, the abort's report cannot be written, and the program asks to quit
  // with -1 after ending every session.
  store_.refuse = true;
  // An id no submitted job has.
  command(TM_CMD_ABORT_JOB, 0x12345678);  // its report is refused
  EXPECT_TRUE(loop_->quit_requested());
  EXPECT_EQ(loop_->exit_code(), -1);
  EXPECT_EQ(sessions_.live(), 0u);
  store_.refuse = false;
  // Runs the exit steps with the store accepting again; both jobs are recorded as pending at
  // shutdown and stay started, not cancelled.
  app_->exit_steps();
  for (std::uint32_t job : {running_, queued_}) {
    EXPECT_TRUE(has_entry(job, {I, msg::kPendingAtShutdown, 11})) << job;
    EXPECT_FALSE(has_entry(job, {P, QSA_PROGRESS_CANCELLED, 11})) << job;
    EXPECT_EQ(state(job), kStarted) << job;
  }
  // The next start takes both up again.
  app_.reset();
  new_loop();
  sessions_.set_behaviour(FakeSessions::Behaviour::Succeed);
  const std::size_t before = sessions_.starts().size();
  start_app();
  EXPECT_EQ(sessions_.starts().size(), before + 2);
  EXPECT_EQ(state(running_), 3u);
  EXPECT_EQ(state(queued_), 3u);
}

TEST_F(CommandsTest, CancelAllStopsEveryJob) {
  command(TM_CMD_CANCEL_ALL, 0);
  EXPECT_TRUE(has_entry(queued_, {I, msg::kQueuedCanceled, 11}));
  EXPECT_TRUE(has_entry(running_, {I, msg::kCancelInitiated, 11}));
  sessions_.session_of(11)->Complete(msg::kGracefullyShutDown);
  pump();
  EXPECT_EQ(state(running_), kCancelled);
  EXPECT_EQ(state(queued_), kCancelled);
}

}  // namespace
}  // namespace jobwarden::testing

namespace jobwarden::testing {
namespace {

// Three destinations, each on its own host and queue, each with one job.
TEST_F(JobwardenTest, AShutdownWhileHostsStartStopsTheWalk) {
  for (std::uint32_t i = 1; i <= 3; ++i) {
    add_destination(i, 10 + i);
    add_queue(100 + i, {i});
    submit(100 + i);
  }
  start_app();
  // Hosts started; let them finish and wait on a hold-off with new work.
  for (std::uint32_t i = 1; i <= 3; ++i) sessions_.session_of(10 + i)->Complete(0);
  pump();
  for (std::uint32_t i = 1; i <= 3; ++i) submit(100 + i);
  // New work is held off until five units past now, so the hosts' next starts all fall due
  // together at `advance(5)`.
  scheduler().set_start_hold_off(now() + 5);
  command(TM_CMD_NEW_JOB, 0);
  const std::size_t before = sessions_.starts().size();
  store_.refuse = true;  // the first "Activated" report is refused
  advance(5);
  EXPECT_TRUE(loop_->quit_requested());
  // The refusal that ends the program stops the walk over the hosts, so none of them starts a
  // session.
  EXPECT_EQ(sessions_.starts().size(), before);  // no session was started after the end
  EXPECT_EQ(sessions_.live(), 0u);
  store_.refuse = false;
}

}  // namespace
}  // namespace jobwarden::testing
