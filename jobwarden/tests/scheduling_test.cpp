// Jobs, bindings, hosts and the scheduler, in virtual time on a real job library.
#include "common/status_messages.h"
#include "jobwarden/tests/jobwarden_fixture.h"

namespace jobwarden::testing {

namespace msg = pellanor::common::msg;

namespace {

using Behaviour = FakeSessions::Behaviour;

constexpr std::uint32_t kPrinted = QSA_JOB_PRINTED, kFailed = QSA_JOB_FAILED, kCancelled = QSA_JOB_CANCELLED;

TEST_F(JobwardenTest, FailOverAfterARefusalReportsEachStep) {
  add_destination(1, 11);
  add_destination(2, 12);
  add_queue(100, {1, 2});
  const std::uint32_t job = submit(100);
  sessions_.set_behaviour(11, Behaviour::Refuse);
  sessions_.set_behaviour(12, Behaviour::Succeed);
  start_app();
  // Taken up; scheduled on the first host, activated, refused (306), the session failed; the
  // next destination, where it is printed.
  const std::vector<Entry> expected = {
      {P, QSA_PROGRESS_STARTED, 0},
      {D, msg::kScheduled, 11},
      {I, msg::kActivated, 11},
      {W, 306, 11},
      {W, msg::kSocketGoalFailed, 11},
      {W, msg::kSessionFailed, 11},
      {D, msg::kScheduled, 12},
      {I, msg::kActivated, 12},
      {I, msg::kCompletedSuccessfully, 12},
      {P, QSA_PROGRESS_SUCCEEDED, 12},
      {P, QSA_PROGRESS_SUCCEEDED, 0},
  };
  EXPECT_EQ(history(job), expected);
  EXPECT_EQ(state(job), kPrinted);
}

TEST_F(JobwardenTest, ADestinationThatAlwaysRefusesIsTriedOnAGrowingScheduleThenFails) {
  add_destination(1, 11);
  add_queue(100, {1});
  const std::uint32_t job = submit(100);
  sessions_.set_behaviour(Behaviour::Refuse);
  start_app();
  advance(10 * 2 + 10 * 10 + 10 * 120 + 5);
  // The host counts its failures: none suspends it after the first, then 2 s ten times,
  // 10 s ten times and 120 s ten times; the 32nd attempt gives the transfer up.
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < sessions_.starts().size(); ++i)
    gaps.push_back(sessions_.starts()[i].at - sessions_.starts()[i - 1].at);
  std::vector<std::int64_t> expected = {0};
  for (std::int64_t delay : {2, 10, 120}) expected.insert(expected.end(), 10, delay);
  EXPECT_EQ(gaps, expected);
  EXPECT_TRUE(has_entry(job, {I, msg::kAbortInitiated, 11}));
  EXPECT_TRUE(has_entry(job, {I, msg::kQueuedAborted, 11}));
  // The give-up aborts the session after its refusal has returned, never inside it.
  EXPECT_FALSE(sessions_.aborted_inside_a_refusal());
  // Nobody cancelled the job: it failed.
  EXPECT_TRUE(has_entry(job, {P, QSA_PROGRESS_FAILED, 11}));
  EXPECT_EQ(state(job), kFailed);
  EXPECT_EQ(scheduler().active_count(), 0);
  EXPECT_EQ(sessions_.live(), 0u);
}

// The host's give-up fails only the job whose session failed. Aborting that session backs the
// host off once more, after the session has ended: that back-off leaves the job queued next
// alone, and it is sent.
TEST_F(JobwardenTest, AGiveUpFailsOnlyTheJobOfTheSessionThatFailed) {
  add_destination(1, 11);
  add_queue(100, {1});
  const std::uint32_t given_up = submit(100);
  sessions_.set_behaviour(Behaviour::Refuse);
  start_app();
  advance(10 * 2 + 10 * 10 + 10 * 120 - 5);  // 31 refusals: the next failure gives up
  ASSERT_EQ(sessions_.starts().size(), 31u);
  sessions_.set_behaviour(Behaviour::Wait);
  const std::uint32_t next = submit(100);
  command(TM_CMD_NEW_JOB, 0);
  advance(10);
  FakeSession* failing = sessions_.session_of(11);
  ASSERT_TRUE(failing && failing->binding().JobId() == given_up);
  failing->refuse();
  pump();
  EXPECT_EQ(state(given_up), kFailed);
  EXPECT_FALSE(has_entry(next, {I, msg::kQueuedAborted, 11}));
  FakeSession* sending = sessions_.session_of(11);
  ASSERT_TRUE(sending && sending->binding().JobId() == next);
  sending->Complete(0);
  pump();
  EXPECT_EQ(state(next), kPrinted);
}

// A destination that refuses every retry of a long outage: each pending job's history holds
// the steps of one attempt, not of every retry, and says how many repeats it left out once
// the job is through.
TEST_F(JobwardenTest, AnOutageAddsABoundedNumberOfEntriesToEachPendingJob) {
  add_destination(1, 11);
  add_queue(100, {1});
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < 20; ++i) jobs.push_back(submit(100));
  sessions_.set_behaviour(Behaviour::Refuse);
  start_app();
  advance(10 * 2 + 5 * 10);   // fifteen retries, the host suspended after each
  advance(5 * 10 + 5 * 120);  // ten more
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // A job that comes to the head of the queue makes one attempt's entries once, and its
    // host's activation at each attempt (other programs count those).
    const std::size_t activations = entries_like(jobs[i], {I, msg::kActivated, 11});
    EXPECT_LE(history(jobs[i]).size() - activations, 12u) << i;
    EXPECT_EQ(entries_like(jobs[i], {D, msg::kScheduled, 11}), 1) << i;  // scheduled once
  }
  sessions_.set_behaviour(Behaviour::Succeed);
  command(TM_CMD_RETRY_HOST, 11);
  advance(5);
  for (std::uint32_t job : jobs) {
    EXPECT_EQ(state(job), kPrinted) << job;
    const std::vector<Entry> entries = history(job);
    ASSERT_GE(entries.size(), 3u);
    // The count of what was left out comes before the job's outcome.
    EXPECT_EQ(entries[entries.size() - 3], (Entry{I, msg::kRepeatsNotStored, 0})) << job;
  }
}

TEST_F(JobwardenTest, AtMostFourHostsWorkAtATime) {
  for (std::uint32_t i = 1; i <= 5; ++i) {
    add_destination(i, 10 + i);
    add_queue(100 + i, {i});
    submit(100 + i);
  }
  start_app();
  EXPECT_EQ(sessions_.live(), 4u);
  EXPECT_EQ(scheduler().active_count(), 4);
  FakeSession* first = sessions_.session_of(sessions_.starts().front().host);
  first->Complete(0);
  pump();
  EXPECT_EQ(sessions_.starts().size(), 5u);
  EXPECT_EQ(sessions_.live(), 4u);
}

TEST_F(JobwardenTest, TheTimerIsArmedForTheEarliestWaitingHost) {
  add_destination(1, 11);
  add_destination(2, 12);
  add_queue(101, {1});
  add_queue(102, {2});
  const std::uint32_t late = submit(101);
  const std::uint32_t middle = submit(102);
  user_key("Jobs\\" + hex8(late)).set_dword("PrintTime", static_cast<std::uint32_t>(now() + 30));
  user_key("Jobs\\" + hex8(middle)).set_dword("PrintTime", static_cast<std::uint32_t>(now() + 20));
  start_app();
  // The host list is ordered by due time when a host joins it; the early job makes host 11
  // due first afterwards, while it stands behind host 12.
  const std::uint32_t early = submit(101);
  user_key("Jobs\\" + hex8(early)).set_dword("PrintTime", static_cast<std::uint32_t>(now() + 10));
  command(TM_CMD_NEW_JOB, early);
  ASSERT_EQ(scheduler().work_list().size(), 2u);
  EXPECT_EQ(scheduler().work_list().front()->id(), 12u);
  EXPECT_EQ(scheduler().timer_due(), now() + 10);
  advance(9);
  EXPECT_TRUE(sessions_.starts().empty());
  advance(1);
  ASSERT_EQ(sessions_.starts().size(), 1u);
  EXPECT_EQ(sessions_.starts()[0].job, early);
}

TEST_F(JobwardenTest, NoSessionStartsBeforeTheHoldOffEnds) {
  add_destination(1, 11);
  add_queue(100, {1});
  submit(100);
  start_app();
  ASSERT_EQ(sessions_.live(), 1u);
  sessions_.session_of(11)->Complete(0);
  submit(100);
  scheduler().set_start_hold_off(now() + 10);
  command(TM_CMD_NEW_JOB, 0);
  // A due host waits: the timer looks again a second ahead.
  EXPECT_EQ(scheduler().timer_due(), now() + 1);
  advance(9);
  EXPECT_EQ(sessions_.starts().size(), 1u);
  advance(1);
  EXPECT_EQ(sessions_.starts().size(), 2u);
}

TEST_F(JobwardenTest, RoundRobinJobsTakeTheQueuesDestinationsInTurn) {
  add_destination(1, 11);
  add_destination(2, 12);
  add_queue(100, {1, 2}, 1);
  for (int i = 0; i < 3; ++i) submit(100);
  sessions_.set_behaviour(Behaviour::Succeed);
  start_app();
  // The library hands the records out in the order of the job keys and turns the queue's
  // position on at each.
  std::map<std::uint32_t, std::uint32_t> host_of;
  for (const auto& start : sessions_.starts()) host_of[start.job] = start.host;
  ASSERT_EQ(host_of.size(), 3u);
  std::vector<std::uint32_t> hosts;
  for (const auto& [job, host] : host_of) hosts.push_back(host);
  EXPECT_EQ(hosts, (std::vector<std::uint32_t>{11, 12, 11}));
}

TEST_F(JobwardenTest, AnAllDestinationsJobIsPrintedWhenOneDestinationPrintedIt) {
  struct Case {
    std::vector<Behaviour> hosts;
    std::uint32_t state;
  };
  const Case cases[] = {
      {{Behaviour::Succeed, Behaviour::FailForGood, Behaviour::Succeed}, kPrinted},
      {{Behaviour::FailForGood, Behaviour::FailForGood, Behaviour::FailForGood}, kFailed},
  };
  add_destination(1, 11);
  add_destination(2, 12);
  add_destination(3, 13);
  add_queue(100, {1, 2, 3}, 2);
  std::vector<std::uint32_t> jobs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    jobs.push_back(submit(100));
    if (i == 0)
      start_app();
    else
      command(TM_CMD_NEW_JOB, 0);
    for (std::uint32_t host = 11; host <= 13; ++host) {
      FakeSession* session = sessions_.session_of(host);
      ASSERT_NE(session, nullptr);
      ASSERT_EQ(session->binding().JobId(), jobs[i]);
      if (cases[i].hosts[host - 11] == Behaviour::FailForGood) {
        session->Complete(TransferEnd::fail(msg::kJobFailedValidation));
      } else {
        session->Complete(0);
      }
      pump();
    }
    EXPECT_EQ(state(jobs[i]), cases[i].state) << i;
  }
}

TEST_F(JobwardenTest, AnUnknownProtocolFailsThatDestinationAndTheNextIsUsed) {
  add_destination(1, 11, 9);
  add_destination(2, 12, 1);
  add_queue(100, {1, 2});
  const std::uint32_t job = submit(100);
  sessions_.set_behaviour(Behaviour::Succeed);
  start_app();
  const std::vector<Entry> expected = {
      {P, QSA_PROGRESS_STARTED, 0},    {D, msg::kScheduled, 11},
      {W, msg::kUnknownProtocol, 11},  {W, msg::kSessionFailed, 11},
      {P, QSA_PROGRESS_FAILED, 11},    {D, msg::kScheduled, 12},
      {I, msg::kActivated, 12},        {I, msg::kCompletedSuccessfully, 12},
      {P, QSA_PROGRESS_SUCCEEDED, 12}, {P, QSA_PROGRESS_SUCCEEDED, 0},
  };
  EXPECT_EQ(history(job), expected);
  EXPECT_EQ(state(job), kPrinted);
}

TEST_F(JobwardenTest, ASecondOrStaleSessionEndIsIgnored) {
  add_destination(1, 11);
  add_queue(100, {1});
  const std::uint32_t one = submit(100);
  const std::uint32_t other = submit(100);
  start_app();
  FakeSession* session = sessions_.session_of(11);
  ASSERT_NE(session, nullptr);
  // The two are due at the same time: either may go first.
  const std::uint32_t first = session->binding().JobId();
  const std::uint32_t second = first == one ? other : one;
  const SessionLink link = session->link();
  // A close after the end: the same session ends twice before the loop runs.
  link.Complete(TransferEnd::done());
  link.Complete(TransferEnd::retry(msg::kSocketGoalFailed));
  pump();
  // The second end neither popped the next job's binding nor lowered the count again.
  ASSERT_NE(sessions_.session_of(11), nullptr);
  EXPECT_EQ(sessions_.session_of(11)->binding().JobId(), second);
  EXPECT_EQ(scheduler().active_count(), 1);
  EXPECT_EQ(state(first), kPrinted);
  EXPECT_FALSE(has_entry(second, {W, msg::kSocketGoalFailed, 11}));
  // An end for a host that does not exist is ignored too.
  post(TM_SPOOLER_COMPLETED, pack_session_end(link.serial() + 1, TransferEnd::done()), 999);
  EXPECT_EQ(scheduler().active_count(), 1);
}

// A host starts its next job while its delivered one is being stored, but the new session
// holds back the end of its delivery until that record is stored: never more than one
// delivered job of a host is unstored, so a kill sends at most that one again. A protocol whose
// sessions cannot hold the end back starts nothing until then. The other hosts go on meanwhile,
// and a confirmation that arrives after the end changes nothing.
TEST_F(JobwardenTest, AHostGoesOnWhileItsDeliveredJobIsStoredButEndsTheNextDeliveryOnlyAfter) {
  static_assert(CTmHost::kMostUnstoredDeliveries == 1);
  std::uint32_t last = 0;
  for (const std::uint32_t protocol : {1u, 2u}) {
    SCOPED_TRACE(protocol);
    TearDown();
    SetUp();
    const bool holds = protocol == 1;
    add_destination(1, 11, protocol);
    add_destination(2, 12);
    add_queue(101, {1});
    add_queue(102, {2});
    for (int i = 0; i < 3; ++i) submit(101);
    store_.hold_confirmations = true;
    start_app();
    CTmHost* host = scheduler().FindHost(11);
    ASSERT_NE(host, nullptr);
    auto deliver = [&] {
      FakeSession* session = sessions_.session_of(11);
      EXPECT_NE(session, nullptr);
      if (!session) return 0u;
      EXPECT_FALSE(session->delivery_held());
      const std::uint32_t job = session->binding().JobId();
      session->Complete(0);
      pump();
      EXPECT_EQ(state(job), kPrinted);
      return job;
    };
    const std::uint32_t first = deliver();
    EXPECT_EQ(store_.held_confirmations(), 1u);
    EXPECT_EQ(host->unstored_deliveries(), 1);
    // Its record is not confirmed yet: the next job goes out all the same, up to its end.
    advance(3);  // past the idle check: a host that waits with work keeps the program going
    EXPECT_FALSE(loop_->quit_requested());
    FakeSession* next = sessions_.session_of(11);
    EXPECT_EQ(next != nullptr, holds);
    if (next) {
      EXPECT_NE(next->binding().JobId(), first);
      EXPECT_TRUE(next->delivery_held());
    }
    const std::uint32_t other = submit(102);
    command(TM_CMD_NEW_JOB, 0);
    ASSERT_NE(sessions_.session_of(12), nullptr);
    EXPECT_EQ(sessions_.session_of(12)->binding().JobId(), other);

    store_.confirm();
    pump();
    EXPECT_EQ(host->unstored_deliveries(), 0);
    ASSERT_NE(sessions_.session_of(11), nullptr);
    EXPECT_EQ(sessions_.session_of(11)->delivery_may_end_calls(), holds ? 1 : 0);
    deliver();
    EXPECT_EQ(store_.held_confirmations(), 1u);
    store_.confirm();
    pump();
    last = deliver();
    EXPECT_EQ(host->unstored_deliveries(), 1);
    if (holds) {
      store_.confirm();
      pump();
    }
  }
  app_->Shutdown(0);
  app_->exit_steps();
  app_.reset();
  store_.confirm();  // names the host only by token: nothing of the ended program is touched
  EXPECT_EQ(state(last), kPrinted);
}

TEST_F(JobwardenTest, AHostResumesAtOnceOnRetryAndCountsAfreshAfterASuccess) {
  add_destination(1, 11);
  add_queue(100, {1});
  const std::uint32_t job = submit(100);
  start_app();
  CTmHost* host = scheduler().FindHost(11);
  // Two refusals: the host is suspended for two seconds.
  sessions_.session_of(11)->refuse();
  pump();
  sessions_.session_of(11)->refuse();
  pump();
  EXPECT_EQ(host->retry_count(), 2);
  EXPECT_TRUE(host->suspended_into(now()));
  const std::size_t attempts = sessions_.starts().size();
  command(TM_CMD_RETRY_HOST, 11);
  EXPECT_EQ(sessions_.starts().size(), attempts + 1);
  EXPECT_EQ(host->retry_count(), 0);
  sessions_.session_of(11)->refuse();
  pump();
  sessions_.session_of(11)->Complete(0);
  pump();
  EXPECT_EQ(host->retry_count(), 0);
  EXPECT_EQ(state(job), kPrinted);
}

}  // namespace
}  // namespace jobwarden::testing
