// Fetching, the idle exit and bad input.
#include "common/status_messages.h"
#include "jobwarden/tests/jobwarden_fixture.h"

namespace jobwarden::testing {

namespace msg = pellanor::common::msg;

namespace {

using Behaviour = FakeSessions::Behaviour;

TEST_F(JobwardenTest, WithoutWorkTheProgramEndsTwoSecondsLater) {
  start_app();
  EXPECT_EQ(app_->state(), SchedulerState::Running);
  command(TM_CMD_RETRY_HOST, 5);  // a command without work does not bring the end forward
  advance(1);
  EXPECT_FALSE(loop_->quit_requested());
  advance(1);
  EXPECT_TRUE(loop_->quit_requested());
  EXPECT_EQ(loop_->exit_code(), 0);
  // Messages after the end are ignored.
  EXPECT_TRUE(app_->DispatchThreadMessage({tm_message(), TM_CMD_NEW_JOB, 0})) << "taken as the task manager's";
  EXPECT_EQ(app_->state(), SchedulerState::ShuttingDown);
  EXPECT_EQ(scheduler().timer_due(), std::nullopt);
}

TEST_F(JobwardenTest, TheIdleCheckFetchesJobsThatCameWithoutAWakeUp) {
  sessions_.set_behaviour(Behaviour::Succeed);
  add_destination(1, 11);
  add_queue(100, {1});
  start_app();
  advance(1);
  const std::uint32_t job = submit(100);
  advance(1);
  EXPECT_FALSE(loop_->quit_requested());
  EXPECT_EQ(state(job), 3u);
  advance(2);
  EXPECT_TRUE(loop_->quit_requested());
}

// The idle check's last look reads the jobs on the store's side: the loop serves its messages
// meanwhile, a job that comes then is sent, and the end waits for a look that finds nothing.
TEST_F(JobwardenTest, TheLastLookBeforeTheEndHoldsNoMessageAndAJobThatComesMeanwhileIsSent) {
  sessions_.set_behaviour(Behaviour::Succeed);
  add_destination(1, 11);
  add_queue(100, {1});
  start_app();
  store_.hold_reads = true;
  advance(2);
  ASSERT_TRUE(store_.reads_held());
  const std::uint32_t job = submit(100);
  command(TM_CMD_NEW_JOB, 0);
  command(TM_CMD_RETRY_HOST, 5);
  EXPECT_FALSE(loop_->quit_requested());
  store_.hold_reads = false;
  store_.release_reads();
  pump();
  EXPECT_EQ(state(job), 3u);
  EXPECT_FALSE(loop_->quit_requested());
  advance(1);
  EXPECT_FALSE(loop_->quit_requested());
  advance(2);
  EXPECT_TRUE(loop_->quit_requested());
  EXPECT_EQ(loop_->exit_code(), 0);
}

TEST_F(JobwardenTest, NewJobsAreTakenUpWhileAHostHangsAndNoneTwice) {
  add_destination(1, 11);
  add_destination(2, 12);
  add_queue(101, {1});
  add_queue(102, {2});
  const std::uint32_t stuck = submit(101);
  start_app();  // host 11 never answers
  sessions_.set_behaviour(12, Behaviour::Succeed);
  const std::uint32_t other = submit(102);
  command(TM_CMD_NEW_JOB, 0);
  command(TM_CMD_NEW_JOB, 0);
  EXPECT_EQ(state(other), 3u);
  int taken_up = 0;
  for (const Entry& e : history(stuck)) taken_up += e == Entry{P, QSA_PROGRESS_STARTED, 0};
  EXPECT_EQ(taken_up, 1);
  EXPECT_EQ(sessions_.starts().size(), 2u);
}

// A start with many jobs pending binds them a slice per loop step, in the order of their
// records, and starts the first sessions before the rest is bound. A cancel of a job not bound
// yet waits for it and then cancels it as it would have had every job been bound at once; a
// job cancelled while it is held is let go and never bound again from the read.
TEST_F(JobwardenTest, ManyPendingJobsAreBoundInSlicesAndACancelFindsAJobNotBoundYet) {
  add_destination(1, 11);  // never answers: each job waits its turn
  add_queue(100, {1});
  std::vector<std::uint32_t> jobs;
  const fs::path file = install_ / "Spool" / "KQP1";
  std::ofstream(file) << "%!PS\n";
  reg::RegKey jobs_key = user_key("Jobs");
  {
    reg::Transaction transaction(jobs_key);
    for (std::uint32_t id = 0x100; id < 0x100 + 261; ++id) {
      reg::RegKey job;
      ASSERT_EQ(jobs_key.create(hex8(id), job), reg::Status::Ok);
      write_submitted_job(job, "doc" + std::to_string(id), file.string());
      jobs.push_back(id);
    }
    ASSERT_EQ(transaction.commit(), reg::Status::Ok);
  }
  auto taken_up = [&] {
    std::size_t n = 0;
    for (std::uint32_t job : jobs) n += static_cast<std::size_t>(entries_like(job, {P, QSA_PROGRESS_STARTED, 0}));
    return n;
  };
  start_app(nullptr, false);
  app_->set_bind_slice_time(std::chrono::microseconds(0));  // one job a step
  loop_->run_once(0);  // the read's records come: a slice for them, a slice as the round's last step
  EXPECT_EQ(scheduler().held_jobs(), 2u);
  ASSERT_EQ(sessions_.starts().size(), 1u);
  EXPECT_EQ(sessions_.starts().front().job, jobs.front());
  EXPECT_TRUE(app_->reading());
  // Both come while the rest is still bound.
  for (std::uint32_t cancelled : {jobs.back(), jobs[1]}) {
    ++waiting_;
    queue_->post(tm_message(), TM_CMD_CANCEL_JOB, cancelled);
  }
  loop_->run_once(0);
  EXPECT_EQ(scheduler().FindJob(jobs[1]), nullptr);  // held already: let go at once
  pump();
  EXPECT_FALSE(app_->reading());
  EXPECT_EQ(taken_up(), jobs.size());  // every job once, none twice
  for (std::uint32_t cancelled : {jobs.back(), jobs[1]}) {
    EXPECT_TRUE(has_entry(cancelled, {P, QSA_PROGRESS_CANCELLED, 11})) << cancelled;
    EXPECT_FALSE(has_entry(cancelled, {I, msg::kNotCancelled, 0})) << cancelled;
    EXPECT_EQ(scheduler().FindJob(cancelled), nullptr);
  }
  EXPECT_EQ(scheduler().held_jobs(), jobs.size() - 2);
  EXPECT_FALSE(loop_->quit_requested());
}

TEST_F(JobwardenTest, AJobThatCannotBeBuiltFailsAndTheOthersGoOn) {
  sessions_.set_behaviour(Behaviour::Succeed);
  add_destination(1, 11);
  add_queue(100, {1});
  add_queue(200, {1, 7});  // destination 7 does not exist
  const std::uint32_t broken = submit(200);
  const std::uint32_t good = submit(100);
  start_app();
  EXPECT_TRUE(has_entry(broken, {W, msg::kGetJobFailed, 0}));
  EXPECT_EQ(state(broken), 4u);
  EXPECT_EQ(state(good), 3u);
}

TEST_F(JobwardenTest, AJobWithoutAnyDestinationEndsFailedNotPrinted) {
  add_queue(300, {}, 4, 1);  // a dynamic queue that lists no destination
  const std::uint32_t job = submit(300);
  start_app();
  EXPECT_EQ(state(job), 4u);
  EXPECT_FALSE(has_entry(job, {P, QSA_PROGRESS_SUCCEEDED, 0}));
}

TEST_F(JobwardenTest, ReportsNameTheirJobAndHost) {
  add_destination(1, 11);
  add_queue(100, {1});
  start_app();
  TmJobData record;
  record.id = 0x42;
  record.temp_file = "x";
  CTmJob& bare = scheduler().build_job(record);
  EXPECT_EQ(bare.JobId(), 0u);
  EXPECT_EQ(bare.HostId(), 0u);
  TmDestData destination{1, 77, "host77", 30, 515, 1, 0, ""};
  CTmHost& idle = scheduler().host_for(destination);
  EXPECT_EQ(idle.JobId(), 0u);
  EXPECT_EQ(idle.HostId(), 77u);
  // Codes travel as their low 16 bits.
  const std::uint32_t job = submit(100);
  app_->reporter().ReportStatus(StatusCategory::Diagnostic, 0x10000 + msg::kScheduled, job, 5);
  EXPECT_TRUE(has_entry(job, {D, msg::kScheduled, 5}));
}

}  // namespace
}  // namespace jobwarden::testing

namespace jobwarden::testing {
namespace {

// A destination prompt that opens for every dynamic job and answers as told.
class FakeSelection final : public SelectionStep {
 public:
  bool StartSelection(CTmJob& job) override {
    prompted.push_back(job.id());
    return true;
  }
  Answer ReadSelection(CTmJob&) override { return answer; }
  CTmBinding* ApplySelection(CTmJob& job) override { return job.FirstBinding(); }
  Answer answer = Answer::Picked;
  std::vector<std::uint32_t> prompted;
};

TEST_F(JobwardenTest, AnOpenPromptKeepsTheProgramAndTheAnswerDecides) {
  sessions_.set_behaviour(Behaviour::Succeed);
  add_destination(1, 11);
  add_queue(400, {1}, 4);
  const std::uint32_t picked = submit(400);
  const std::uint32_t cancelled = submit(400);
  FakeSelection selection;
  start_app(&selection);
  // One prompt at a time; the second job waits behind it.
  ASSERT_EQ(selection.prompted.size(), 1u);
  EXPECT_EQ(app_->state(), SchedulerState::AwaitingSelection);
  advance(10);
  EXPECT_FALSE(loop_->quit_requested());
  const std::uint32_t first = selection.prompted[0];
  const std::uint32_t second = first == picked ? cancelled : picked;
  post(TM_SLP_SELECTION, 0, first);
  EXPECT_EQ(state(first), 3u);
  ASSERT_EQ(selection.prompted.size(), 2u);  // the next prompt opens
  EXPECT_EQ(selection.prompted[1], second);
  selection.answer = SelectionStep::Answer::Cancelled;
  post(TM_SLP_SELECTION, 6, second);
  EXPECT_EQ(state(second), 6u);
  EXPECT_EQ(app_->state(), SchedulerState::Running);
  advance(2);
  EXPECT_TRUE(loop_->quit_requested());
}

}  // namespace
}  // namespace jobwarden::testing
