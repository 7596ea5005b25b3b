// The LPD session against a small scripted peer: every step, refusal, time-out and socket
// failure, over real loopback sockets and a real job library.
#include <algorithm>
#include <set>

#include "common/status_messages.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "jobwarden/lpd/control_file_builder.h"
#include "jobwarden/lpd/lpd_job_numbers.h"
#include "jobwarden/lpd/reserved_port_sender.h"
#include "jobwarden/scheduling/tm_job.h"
#include "jobwarden/tests/lpd/lpd_fixture.h"
#include "jobwarden/tests/lpd/lpd_peer.h"
#include "platform/eventloop/tests/loopback_server.h"
#include "testing/staging_folder.h"
#include "testing/test_accounts.h"

namespace jobwarden::testing {

namespace msg = pellanor::common::msg;

namespace {

bool contains(const std::vector<std::uint32_t>& codes, std::uint32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST_F(LpdSessionTest, AJobReachesThePeerWithEachStepReported) {
  LpdPeer peer;
  add_lpd_destination(1, 11, peer.port());
  add_queue(100, {1});
  const std::string bytes = "%!PS\n" + std::string(10000, 'x') + "\nshowpage\n";
  const std::uint32_t job = submit_bytes(100, bytes);
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  const std::vector<std::uint32_t> steps = {
      msg::kPrintFileOpened,       msg::kSendingReceiveJob, msg::kSendingControlSubcommand, msg::kSendingControlFile,
      msg::kSendingDataSubcommand, msg::kSendingDataFile,   msg::kSocketGoalAchieved,       msg::kFileClosed};
  std::vector<std::uint32_t> seen;
  for (std::uint32_t code : codes(job))
    if (std::find(steps.begin(), steps.end(), code) != steps.end()) seen.push_back(code);
  EXPECT_EQ(seen, steps);
  const std::vector<ReceivedJob> received = peer.jobs();
  ASSERT_EQ(received.size(), 1u);
  const ReceivedJob& got = received[0];
  EXPECT_TRUE(got.complete);
  EXPECT_EQ(got.queue, "lp");
  EXPECT_EQ(got.data, bytes);
  EXPECT_EQ(got.order, (std::vector<std::string>{"cf", "df"}));
  EXPECT_EQ(got.control_name.substr(0, 3), "cfA");
  EXPECT_EQ(got.data_name, "dfA" + got.control_name.substr(3));
  EXPECT_NE(got.control.find("\nodfA"), std::string::npos) << got.control;
  EXPECT_TRUE(got.control.ends_with("\nU" + got.data_name + "\n")) << got.control;
  // The session's job number came where the store makes its calls, which alone write the hive.
  EXPECT_EQ(store_.hive_calls, std::vector<std::string>{"call ahead"});
}

// The server refuses one of the five steps: a server may refuse a job whose file names it holds
// already (another user of this machine counts the same numbers), so the job is sent again under
// a new job number, a few times at most, and then fails for good. The negative answer names the
// step the server refused (the message that step's acknowledgement would have brought; the data
// file's step has none), or carries the server's error text, stored without its control bytes.
TEST_F(LpdSessionTest, ARefusalAtAnyStepIsSentAgainUnderNewNamesAFewTimesAndThenFailsTheJob) {
  struct Case {
    int step;
    std::string refusal, stored;
  };
  const std::string hostile("\x01\x1b]0;owned\x07\x1b[2J\x1b[31mqueue\rgone\x9b\n", 32);
  const Case cases[] = {
      {1, "\x01", "Spooler sending Receive Control File subcommand"},
      {2, "\x01", "Spooler sending control file"},
      {3, "\x01", "Spooler sending Receive Data subcommand"},
      {4, "\x01", "Spooler sending data file"},
      {5, "\x01", ""},
      {1, "\x01unknown printer lp\n", "unknown printer lp\n"},
      {1, hostile, " ]0;owned  [2J [31mqueue gone \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TearDown();
    SetUp();
    LpdPeer peer(PeerScript{.refuse_step = c.step, .refusal = c.refusal});
    add_lpd_destination(1, 11, peer.port());
    add_queue(100, {1});
    const std::uint32_t job = submit(100);
    start_lpd_app();
    ASSERT_TRUE(run_while_time_passes([&] { return is_final(job); }, 2000, 100));
    EXPECT_EQ(state(job), kFailed);
    const std::vector<std::string> refusals = texts(job, msg::kNegativeAcknowledgement);
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(std::set<std::string>(refusals.begin(), refusals.end()), std::set<std::string>{c.stored});
    EXPECT_TRUE(contains(codes(job), msg::kDiscourseError));
    EXPECT_EQ(peer.connections(), 1 + CTmJob::kMostRenamings);
    std::set<std::string> names;
    for (const ReceivedJob& got : peer.jobs())
      if (!got.control_name.empty()) names.insert(got.control_name);
    if (c.step >= 3) {  // the control file's name was taken: each try came under a name of its own
      EXPECT_EQ(names.size(), static_cast<std::size_t>(1 + CTmJob::kMostRenamings));
    }
  }
}

// A server that stays silent is given up at the host's time-out; the binding is tried again.
TEST_F(LpdSessionTest, SilencePastTheHostsTimeOutEndsTheAttempt) {
  LpdPeer peer(PeerScript{.silent_step = 3});
  add_lpd_destination(1, 11, peer.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript", "127.0.0.1", 5);
  add_queue(100, {1});
  const std::uint32_t job = submit(100);
  start_lpd_app();
  ASSERT_TRUE(run_until([&] { return contains(codes(job), msg::kSendingControlFile); }));
  clock_->advance_ms(6000);
  ASSERT_TRUE(run_until([&] { return contains(codes(job), msg::kSocketGoalFailed); }));
  EXPECT_TRUE(has_entry(job, {W, msg::kSocketTimedOut, 11}));
  EXPECT_NE(state(job), kPrinted);
}

// An abort in the middle of the transfer ends it at once, and so does a cancel: the server
// never completes the copy it was receiving, and the job ends Cancelled, not printed.
TEST_F(LpdSessionTest, AnAbortOrACancelEndsTheTransferUnderWay) {
  LpdPeer silent(PeerScript{.silent_step = 3});
  add_lpd_destination(1, 11, silent.port());
  add_queue(100, {1});
  const std::uint32_t job = submit(100);
  start_lpd_app();
  ASSERT_TRUE(run_until([&] { return contains(codes(job), msg::kSendingControlFile); }));
  command(TM_CMD_ABORT_JOB, job);
  ASSERT_TRUE(run_until([&] { return state(job) == 6 || state(job) == kFailed; }));
  std::vector<std::uint32_t> ending;
  const std::vector<std::uint32_t> expected = {msg::kConnectionAborted, msg::kFileClosed, msg::kConnectionWasAborted,
                                               msg::kFileNotOpen, msg::kConnectionAborted};
  for (std::uint32_t code : codes(job))
    if (std::find(expected.begin(), expected.end(), code) != expected.end()) ending.push_back(code);
  // The session's own entries, then the host's report of its end code.
  EXPECT_EQ(ending, expected);

  TearDown();
  SetUp();
  LpdPeer peer;
  add_lpd_destination(1, 11, peer.port());
  add_queue(100, {1});
  const std::uint32_t cancelled = submit_bytes(100, std::string(4 << 20, 'c'));
  start_lpd_app();
  ASSERT_TRUE(run_until([&] { return contains(codes(cancelled), msg::kSendingReceiveJob); }));
  command(TM_CMD_CANCEL_JOB, cancelled);
  ASSERT_TRUE(run_until([&] { return state(cancelled) == 6; }));
  EXPECT_TRUE(contains(codes(cancelled), msg::kCancelationRequested));
  EXPECT_TRUE(contains(codes(cancelled), msg::kCancelRequested));  // the host: "Canceled"
  EXPECT_EQ(peer.completed(), 0);                                  // the connection was reset before the session ended
}

// A session whose job number is not ready waits for it without holding the loop: aborted
// meanwhile, it ends at once and the number that comes later changes nothing; otherwise it
// goes on with that number once it comes.
TEST_F(LpdSessionTest, ASessionWhoseJobNumberIsNotReadyGoesOnWhenItComes) {
  LpdPeer peer;
  add_lpd_destination(1, 11, peer.port());
  add_queue(100, {1});
  const std::uint32_t aborted = submit(100);
  store_.hold_job_numbers = true;
  start_lpd_app();
  ASSERT_TRUE(run_until([&] { return store_.held_job_numbers() == 1; }));
  command(TM_CMD_ABORT_JOB, aborted);
  ASSERT_TRUE(run_until([&] { return state(aborted) == 6 || state(aborted) == kFailed; }));
  store_.give_job_numbers();
  const std::uint32_t job = submit(100);
  command(TM_CMD_NEW_JOB, 0);
  ASSERT_TRUE(run_until([&] { return store_.held_job_numbers() == 1; }));
  EXPECT_FALSE(contains(codes(job), msg::kSendingReceiveJob));
  store_.give_job_numbers();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  EXPECT_NE(state(aborted), kPrinted);
  const std::vector<ReceivedJob> received = peer.jobs();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].control_name.substr(3, 3), "002");  // the first went to the aborted one
}

// Whatever breaks the transfer, no partial job is ever taken as printed.
TEST_F(LpdSessionTest, ATransferThatBreaksIsNeverPrinted) {
  struct Case {
    const char* name;
    PeerScript script;
    std::uint32_t warning;
    std::string text;
  };
  const Case cases[] = {
      {"reset in the data file", PeerScript{.reset_in_data = true}, 307, ""},
      {"answer before the data file is all sent", PeerScript{.early_answer_in_file = true},
       msg::kNegativeAcknowledgement, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    LpdPeer peer(c.script);
    add_lpd_destination(1, 11, peer.port());
    add_queue(100, {1});
    const std::uint32_t job = submit_bytes(100, std::string(8 << 20, 'p'));
    start_lpd_app();
    ASSERT_TRUE(run_until([&] { return contains(codes(job), msg::kSocketGoalFailed); }));
    EXPECT_TRUE(contains(codes(job), c.warning));
    if (c.warning == msg::kNegativeAcknowledgement) {
      EXPECT_EQ(texts(job, msg::kNegativeAcknowledgement), std::vector<std::string>{c.text});
    }
    EXPECT_NE(state(job), kPrinted);
    EXPECT_FALSE(contains(codes(job), msg::kSocketGoalAchieved));
  }
}

// The last acknowledgement comes with the close: it is read, and the job is printed once.
TEST_F(LpdSessionTest, AServerThatClosesRightAfterItsLastAnswerHasPrintedTheJob) {
  LpdPeer peer(PeerScript{.close_after_last = true});
  add_lpd_destination(1, 11, peer.port());
  add_queue(100, {1});
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < 5; ++i) jobs.push_back(submit_bytes(100, std::string(100 + i, 'a')));
  start_lpd_app();
  for (std::uint32_t job : jobs) {
    ASSERT_TRUE(run_until_final(job));
    EXPECT_EQ(state(job), kPrinted);
  }
  EXPECT_EQ(peer.connections(), 5);
  EXPECT_EQ(peer.jobs().size(), 5u);
}

// A server that reads slowly is not silent: while it takes bytes the host's time-out does not
// run out, however long the job takes, and the job goes once.
TEST_F(LpdSessionTest, ASlowReaderGetsTheJobOnce) {
  LpdPeer peer(PeerScript{.read_rate = 1 << 20, .receive_buffer = 16 << 10});
  add_lpd_destination(1, 11, peer.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript", "127.0.0.1", 2);
  add_queue(100, {1});
  const std::uint32_t job = submit_bytes(100, std::string(2 << 20, 's'));
  start_lpd_app();
  // Five seconds of the clock for each real second: the transfer takes several time-outs' length.
  ASSERT_TRUE(run_while_time_passes([&] { return is_final(job); }, 500, 1200, 100));
  EXPECT_EQ(state(job), kPrinted);
  EXPECT_FALSE(contains(codes(job), msg::kSocketTimedOut));
  EXPECT_EQ(peer.whole_data_files(), 1);
  EXPECT_EQ(peer.connections(), 1);
}

// Steps sent without waiting for their acknowledgement: a server that acknowledges them anyway
// and one that does not both get the job once. The last step half-closes and waits for the
// server's acknowledgement or close, so the server's last write never meets a closed socket.
TEST_F(LpdSessionTest, StepsWithoutAcknowledgementDeliverTheJobOnce) {
  struct Case {
    const char* name;
    const char* options;
    PeerScript script;
    bool reverse = false;
  };
  const Case cases[] = {
      {"control file, server acknowledges anyway", "LPDAN_ctl_file_ack=no", {}},
      {"control file, server stays quiet", "LPDAN_ctl_file_ack=no", {.unanswered_steps = {3}}},
      {"data file, server acknowledges anyway", "LPDAN_data_file_ack=no", {}},
      {"data file, server stays quiet and closes at the end", "LPDAN_data_file_ack=no", {.unanswered_steps = {5}}},
      {"data file, server closes without a word", "LPDAN_data_file_ack=no", {.close_before_last = true}},
      {"both, server acknowledges anyway", "LPDAN_ctl_file_ack=no;LPDAN_data_file_ack=no", {}},
      {"both, server stays quiet", "LPDAN_ctl_file_ack=no;LPDAN_data_file_ack=no", {.unanswered_steps = {3, 5}}},
      {"both in reverse order, server acknowledges anyway",
       "LPDAN_ctl_file_ack=no;LPDAN_data_file_ack=no;LPDAN_reverse_order=yes",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    LpdPeer peer(c.script);
    add_lpd_destination(1, 11, peer.port(),
                        std::string("LPDAN_queue_name=lp;LPDAN_print_format=postscript;") + c.options);
    add_queue(100, {1});
    const std::uint32_t job = submit_bytes(100, std::string(300000, 'n'));
    start_lpd_app();
    ASSERT_TRUE(run_while_time_passes([&] { return is_final(job); }, 1000, 100));
    EXPECT_EQ(state(job), kPrinted) << ::testing::PrintToString(codes(job));
    EXPECT_EQ(peer.whole_data_files(), 1);
    EXPECT_EQ(peer.connections(), 1);
  }
}

// A server told not to acknowledge the control file that does so late, just before it answers
// the next step, shifts its answers by one: the zero byte that looks like the data file's
// acknowledgement may be the one before it. The job is Printed only once the server has
// answered the data file too, and not when it refuses it.
TEST_F(LpdSessionTest, ALateAcknowledgementIsNeverTakenForTheDataFiles) {
  struct Case {
    const char* name;
    PeerScript script;
    std::uint32_t state;
    int tries;  // a refused job is sent again under new names a few times
  };
  const Case cases[] = {
      {"the server takes the data file", {.late_steps = {3}}, kPrinted, 1},
      {"the server refuses the data file", {.refuse_step = 5, .late_steps = {3}}, kFailed, 1 + CTmJob::kMostRenamings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    LpdPeer peer(c.script);
    add_lpd_destination(1, 11, peer.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript;LPDAN_ctl_file_ack=no");
    add_queue(100, {1});
    const std::uint32_t job = submit_bytes(100, std::string(5000, 'l'));
    start_lpd_app();
    ASSERT_TRUE(run_while_time_passes([&] { return is_final(job); }, 1000, 100));
    EXPECT_EQ(state(job), c.state) << ::testing::PrintToString(codes(job));
    EXPECT_EQ(peer.whole_data_files(), c.tries);
    EXPECT_EQ(peer.connections(), c.tries);
  }
}

// A server that takes the data file and closes before acknowledging it has not taken the job.
TEST_F(LpdSessionTest, AServerThatClosesBeforeItsLastAnswerHasNotPrintedTheJob) {
  LpdPeer peer(PeerScript{.close_before_last = true});
  add_lpd_destination(1, 11, peer.port());
  add_queue(100, {1});
  const std::uint32_t job = submit_bytes(100, std::string(5000, 'c'));
  start_lpd_app();
  ASSERT_TRUE(run_while_time_passes([&] { return contains(codes(job), msg::kSocketGoalFailed); }, 1000, 100));
  EXPECT_NE(state(job), kPrinted);
  EXPECT_FALSE(contains(codes(job), msg::kSocketGoalAchieved));
}

TEST_F(LpdSessionTest, ReverseOrderSendsTheDataFileFirst) {
  LpdPeer peer;
  add_lpd_destination(1, 11, peer.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript;LPDAN_reverse_order=YES");
  add_queue(100, {1});
  const std::uint32_t job = submit(100);
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  ASSERT_EQ(peer.jobs().size(), 1u);
  EXPECT_EQ(peer.jobs()[0].order, (std::vector<std::string>{"df", "cf"}));
  std::vector<std::uint32_t> seen;
  for (std::uint32_t code : codes(job))
    if (code >= 181 && code <= 185) seen.push_back(code);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{181, 184, 185, 182, 183}));
}

// Jobs that cannot be sent end before any connection is made.
TEST_F(LpdSessionTest, AJobThatFailsValidationIsNeverSent) {
  struct Case {
    const char* name;
    std::string options;
    bool delete_print_file;
    std::uint32_t warning;
  };
  const Case cases[] = {
      {"empty queue name", "LPDAN_queue_name=;LPDAN_print_format=postscript", false, msg::kNoLpdQueue},
      {"no print format", "LPDAN_queue_name=lp", false, msg::kNoFileFormat},
      {"unknown print format", "LPDAN_queue_name=lp;LPDAN_print_format=pcl", false, msg::kBadFileFormat},
      {"print file deleted", "LPDAN_queue_name=lp;LPDAN_print_format=postscript", true, msg::kPrintFileMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    LpdPeer peer;
    add_lpd_destination(1, 11, peer.port(), c.options);
    add_queue(100, {1});
    const std::uint32_t job = submit(100);
    if (c.delete_print_file) {
      for (const auto& entry : fs::recursive_directory_iterator(install_ / "Spool"))
        if (entry.is_regular_file()) fs::remove(entry.path());
    }
    start_lpd_app();
    ASSERT_TRUE(run_until_final(job));
    EXPECT_EQ(state(job), kFailed);
    EXPECT_TRUE(contains(codes(job), c.warning));
    EXPECT_TRUE(contains(codes(job), msg::kJobFailedValidation));
    EXPECT_EQ(peer.connections(), 0);
  }
}

// A queue whose first destination refuses: the job goes to the second, once.
TEST_F(LpdSessionTest, ARefusingDestinationFailsOverAndTheJobIsDeliveredOnce) {
  LpdPeer peer;
  add_lpd_destination(1, 11, platform::eventloop::testing::unused_port());
  add_lpd_destination(2, 12, peer.port());
  add_queue(100, {1, 2});
  const std::uint32_t job = submit(100);
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  EXPECT_EQ(peer.jobs().size(), 1u);
  EXPECT_TRUE(has_entry(job, {W, 306, 11}));
  EXPECT_TRUE(has_entry(job, {W, msg::kSocketGoalFailed, 11}));
  EXPECT_TRUE(has_entry(job, {D, msg::kScheduled, 12}));
  EXPECT_TRUE(has_entry(job, {I, msg::kCompletedSuccessfully, 12}));
  EXPECT_TRUE(has_entry(job, {P, QSA_PROGRESS_SUCCEEDED, 0}));
}

// A name that does not resolve ends as an invalid address, and the host backs off.
TEST_F(LpdSessionTest, AnUnresolvableHostNameIsReportedAsAnInvalidAddress) {
  add_lpd_destination(1, 11, 515, "LPDAN_queue_name=lp;LPDAN_print_format=postscript", "no-such-host.invalid");
  add_queue(100, {1});
  const std::uint32_t job = submit(100);
  start_lpd_app();
  ASSERT_TRUE(run_until([&] { return contains(codes(job), msg::kSocketGoalFailed); }));
  EXPECT_TRUE(has_entry(job, {W, 314, 11}));
}

// With reserved ports asked for, the source port comes from the destination's range.
TEST_F(LpdSessionTest, AReservedSourcePortComesFromTheDestinationsRange) {
  LpdPeer peer;
  add_lpd_destination(1, 11, peer.port(),
                      "LPDAN_queue_name=lp;LPDAN_print_format=postscript;LPDAN_relax_af_inet=No;"
                      "LPDAN_local_base=1001;LPDAN_local_ceil=1003");
  add_queue(100, {1});
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < 4; ++i) jobs.push_back(submit(100));
  start_lpd_app();
  for (std::uint32_t job : jobs) ASSERT_TRUE(run_until_final(job));
  for (std::uint32_t job : jobs) EXPECT_EQ(state(job), kPrinted);
  ASSERT_EQ(peer.jobs().size(), 4u);
  for (const ReceivedJob& got : peer.jobs()) {
    EXPECT_GE(got.client_port, 1001);
    EXPECT_LE(got.client_port, 1003);
  }
}

// Hosts that send to the same server take their reserved ports in one turn: two connections at
// once never share a port (the second could not connect), so no job waits for another attempt.
TEST_F(LpdSessionTest, HostsSendingToOneServerNeverShareAReservedPort) {
  LpdPeer peer;
  const std::string options =
      "LPDAN_queue_name=lp;LPDAN_print_format=postscript;LPDAN_relax_af_inet=no;"
      "LPDAN_local_base=1001;LPDAN_local_ceil=1008";
  add_lpd_destination(1, 11, peer.port(), options);
  add_lpd_destination(2, 12, peer.port(), options);
  add_queue(100, {1});
  add_queue(101, {2});
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < 3; ++i) {
    jobs.push_back(submit(100));
    jobs.push_back(submit(101));
  }
  start_lpd_app();
  for (std::uint32_t job : jobs) ASSERT_TRUE(run_until_final(job));
  for (std::uint32_t job : jobs) {
    EXPECT_EQ(state(job), kPrinted) << job;
    EXPECT_FALSE(contains(codes(job), msg::kSocketGoalFailed)) << job;
  }
  std::set<std::uint16_t> ports;
  for (const ReceivedJob& got : peer.jobs()) ports.insert(got.client_port);
  EXPECT_EQ(ports.size(), jobs.size());
}

// A server that enforces the reserved source ports of RFC 1179 (721 to 731) takes every job
// sent from the default range: thirty jobs go round it almost three times.
TEST_F(LpdSessionTest, TheDefaultReservedRangeIsTheOneRfc1179Allows) {
  LpdPeer peer(PeerScript{.lowest_client_port = 721, .highest_client_port = 731});
  add_lpd_destination(1, 11, peer.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript;LPDAN_relax_af_inet=no");
  add_queue(100, {1});
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < 30; ++i) jobs.push_back(submit(100));
  start_lpd_app();
  for (std::uint32_t job : jobs) ASSERT_TRUE(run_until_final(job));
  for (std::uint32_t job : jobs) EXPECT_EQ(state(job), kPrinted) << job;
  std::set<std::uint16_t> ports;
  for (const ReceivedJob& got : peer.jobs()) ports.insert(got.client_port);
  EXPECT_EQ(*ports.rbegin(), 731);
}

// A user who never set a HostName value (a print server fed by CUPS): the job comes from this
// machine, and the control file and the files' names say so by the machine's name.
TEST_F(LpdSessionTest, WithoutAHostNameValueTheJobNamesThisMachine) {
  const std::string machine = reserved_port_sender().host;
  ASSERT_FALSE(machine.empty());
  LpdPeer peer;
  add_lpd_destination(1, 11, peer.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  add_queue(100, {1});
  const std::uint32_t job = submit(100);
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  ASSERT_EQ(peer.jobs().size(), 1u);
  const ReceivedJob got = peer.jobs().front();
  EXPECT_TRUE(got.control.starts_with("H" + machine.substr(0, 31) + "\n")) << got.control;
  EXPECT_EQ(got.data_name.substr(6), ControlFileBuilder::name_part(machine));
  EXPECT_EQ(got.control_name.substr(6), ControlFileBuilder::name_part(machine));
}

// From a reserved port the server believes who the job says it comes from: the control file
// names the task manager's user and this machine, whatever the job says, and a preset control
// file is not sent. From any other port the job's own user and host go as they are.
TEST_F(LpdSessionTest, FromAReservedPortTheJobSpeaksForTheTaskManagersUserOnly) {
  const LpdSender own = reserved_port_sender();
  ASSERT_FALSE(own.user.empty());
  ASSERT_FALSE(own.host.empty());
  LpdPeer peer;
  const std::string base = "LPDAN_queue_name=lp;LPDAN_print_format=postscript;";
  add_lpd_destination(1, 11, peer.port(), base + "LPDAN_relax_af_inet=No;LPDAN_local_base=1001;LPDAN_local_ceil=1003");
  add_lpd_destination(2, 12, peer.port(), base);
  add_queue(100, {1});
  add_queue(200, {2});
  const fs::path preset = root_->path() / "preset-cf";
  std::ofstream(preset) << "Hforged.example\nProot\nldfA001forged.example\n";
  auto forge = [&](std::uint32_t job, bool with_preset) {
    user_key("Jobs\\" + hex8(job)).set_string("UserName", "mallory");
    user_key("Jobs\\" + hex8(job)).set_string("HostName", "forged.example");
    if (with_preset) user_key("Jobs\\" + hex8(job)).set_string("CFFile", preset.string());
  };
  const std::uint32_t reserved = submit(100), with_preset = submit(100), relaxed = submit(200);
  forge(reserved, false);
  forge(with_preset, true);
  forge(relaxed, false);
  start_lpd_app();
  for (std::uint32_t job : {reserved, with_preset, relaxed}) ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(reserved), kPrinted);
  EXPECT_EQ(state(relaxed), kPrinted);
  EXPECT_EQ(state(with_preset), kFailed);
  EXPECT_TRUE(has_entry(with_preset, {W, msg::kPresetControlFileOnReservedPort, 11}));
  const std::vector<ReceivedJob> received = peer.jobs();
  ASSERT_EQ(received.size(), 2u);
  for (const ReceivedJob& got : received) {
    const bool from_reserved = got.client_port >= 1001 && got.client_port <= 1003;
    SCOPED_TRACE(from_reserved ? "reserved" : "relaxed");
    const std::string host = from_reserved ? own.host : "forged.example";
    const std::string user = from_reserved ? own.user : "mallory";
    EXPECT_TRUE(got.control.starts_with("H" + host.substr(0, 31) + "\nP" + user + "\n")) << got.control;
    EXPECT_EQ(got.data_name.substr(6), ControlFileBuilder::name_part(host));
  }
}

TEST(LpdJobNumber, AlwaysThreeDigitsFrom001To999) {
  struct Case {
    std::optional<std::uint32_t> stored;
    std::uint32_t next;
    const char* text;
  };
  const Case cases[] = {
      {std::nullopt, 1001, "001"}, {1001, 1002, "002"}, {1998, 1999, "999"},       {1999, 1001, "001"},
      {41, 1042, "042"},           {999, 1001, "001"},  {0xFFFFFFFF, 1001, "001"}, {5000, 1001, "001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_lpd_job_value(c.stored), c.next);
    EXPECT_EQ(lpd_job_number_text(c.next), c.text);
  }
}

// Numbers are taken one by one or several with one write: LPDJobNum holds the last number
// taken, so each number is stored before it is given and the next process goes on after it.
// Numbers taken and not given go back, unless another process took numbers since.
TEST_F(LpdSessionTest, JobNumbersAreStoredBeforeTheyAreGivenAndRunOnAfterARestart) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> stored;
    std::size_t block;               // numbers taken with one write (0: 17 taken one by one)
    std::size_t unused;              // of them given back at the end
    bool other_process;              // another process took a number before the end
    std::vector<std::string> given;  // the first and the last
    std::uint32_t stored_after;
  };
  const Case cases[] = {
      {"one by one", std::nullopt, 0, 0, false, {"001", "017"}, 1017},
      {"one by one round 999", 1990, 0, 0, false, {"991", "008"}, 1008},
      {"a block, all given", 1990, 16, 0, false, {"991", "007"}, 1007},
      {"a block, ten back", 1990, 16, 10, false, {"991", "007"}, 1996},
      {"a block, ten back round 999", 1995, 16, 10, false, {"996", "012"}, 1002},
      {"another process took one", 1040, 16, 10, true, {"041", "056"}, 1057},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored)
      user_key("").set_dword("LPDJobNum", *c.stored);
    else
      user_key("").delete_value("LPDJobNum");
    std::vector<std::string> given;
    {
      LpdJobNumbers numbers;
      if (c.block == 0) {
        for (int i = 0; i < 17; ++i) {
          const std::vector<std::string> one = numbers.take(1, false);
          given.push_back(one.empty() ? "none" : one.front());
        }
      } else {
        given = numbers.take(c.block, false);
      }
      ASSERT_FALSE(given.empty());
      std::uint32_t stored = 0;
      user_key("").get_dword("LPDJobNum", stored);
      EXPECT_EQ(lpd_job_number_text(stored), given.back()) << "stored before it is given";
      if (c.other_process) {
        ASSERT_EQ(LpdJobNumbers().take(1, false).size(), 1u) << "another process takes one";
      }
      numbers.give_back(c.unused);
    }
    EXPECT_EQ((std::vector<std::string>{given.front(), given.back()}), c.given);
    EXPECT_EQ(std::set<std::string>(given.begin(), given.end()).size(), given.size());
    std::uint32_t stored = 0;
    user_key("").get_dword("LPDJobNum", stored);
    EXPECT_EQ(stored, c.stored_after);
    EXPECT_EQ(LpdJobNumbers().take(1, false), std::vector{lpd_job_number_text(next_lpd_job_value(c.stored_after))});
  }
}

// After a refusal the numbers go on a random step further, stored as any other: never back to
// the few just refused, and over many jumps all over the range, each followed by the numbers
// after it.
TEST_F(LpdSessionTest, AJumpGoesOnFromARandomPointOfTheRange) {
  user_key("").set_dword("LPDJobNum", 1500);
  LpdJobNumbers numbers;
  std::set<int> firsts;
  int last = 500;
  for (int i = 0; i < 200; ++i) {
    const std::vector<std::string> taken = numbers.take(3, true);
    ASSERT_EQ(taken.size(), 3u);
    const int first = std::stoi(taken[0]);
    ASSERT_TRUE(first >= 1 && first <= 999) << taken[0];
    const int step = (first - last + 999) % 999;
    EXPECT_TRUE(step >= 101 && step <= 301) << last << " to " << first;
    last = std::stoi(taken[2]);
    EXPECT_EQ(taken[1], lpd_job_number_text(next_lpd_job_value(1000 + first)));
    std::uint32_t stored = 0;
    user_key("").get_dword("LPDJobNum", stored);
    EXPECT_EQ(lpd_job_number_text(stored), taken[2]);
    firsts.insert(first);
  }
  EXPECT_GT(firsts.size(), 150u);  // 200 draws from 999: far more than a few places
  EXPECT_TRUE(std::any_of(firsts.begin(), firsts.end(), [](int n) { return n < 200; }));
  EXPECT_TRUE(std::any_of(firsts.begin(), firsts.end(), [](int n) { return n > 800; }));
}

}  // namespace
}  // namespace jobwarden::testing

namespace jobwarden::testing {
namespace {

// jobwarden runs as the printing user: without the right to bind reserved ports, an attempt
// with a reserved source port fails with a clear entry, and the host is tried again later.
TEST(LpdReservedPorts, WithoutTheRightToBindThemTheAttemptFailsWithPermissionDenied) {
  const auto account = platform::testing::ensure_test_account("pellanor-t13a");
  ASSERT_TRUE(account);
  const int result = platform::testing::run_as_test_user(*account, [] {
    platform::testing::ScopedStateRoot root("lpd-unprivileged", platform::testing::passable_temp_folder());
    if (root.path().empty()) return 10;
    LpdPeer peer;
    fs::create_directories(root.path() / "install" / "Spool");
    product_key(reg::RootKey::LocalMachine, "").set_string("TargetDir", (root.path() / "install").string());
    store_lpd_queue(peer.port());
    if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) return 11;
    const fs::path file = root.path() / "doc.ps";
    std::ofstream(file) << "%!PS\n";
    qsaAddJobEx(file.c_str(), 100, "doc.ps");
    const std::set<std::uint32_t> ids = job_ids();
    if (ids.size() != 1) return 12;
    const std::uint32_t job = *ids.begin();
    std::error_code ec;
    auto loop = platform::eventloop::EventLoop::create(ec);
    auto messages = platform::eventloop::LocalMessageQueue::create(ec);
    if (loop->set_message_source(messages.get())) return 15;
    SpoolcoreStore store;
    ProtocolSessions sessions;
    std::optional<CTaskManagerApp> app;
    app.emplace(CTaskManagerApp::Services{*loop,
                                          store,
                                          sessions,
                                          [&messages](std::uint32_t m, std::uint64_t w, std::uint64_t l) {
                                            messages->post(m, w, l);
                                            return true;
                                          },
                                          platform::ipc::register_message("QSA_TM_MESSAGE"),
                                          nullptr,
                                          {}});
    // Only the application posts here: each message is one of its own.
    loop->set_message_handler([&app](const platform::ipc::Message& m) { (void)app->DispatchThreadMessage(m); });
    app->Start();
    int outcome = 13;
    for (int i = 0; i < 500 && outcome == 13; ++i) {
      loop->run_once(10);
      if (entries_like(job, {W, msg::kSocketGoalFailed, 11}) > 0)
        outcome = entries_like(job, {W, 300, 11}) >= 1 && peer.connections() == 0 ? 0 : 14;
    }
    app->Shutdown(0);
    app->exit_steps();
    app.reset();
    (void)loop->set_message_source(nullptr);  // a detach cannot fail
    qsaDeInitialize();
    return outcome;
  });
  EXPECT_EQ(result, 0)
      << "10-12, 15: the user's set-up failed; 13: no failed attempt; 14: no Warning 300, or a connection was made";
}

}  // namespace
}  // namespace jobwarden::testing
