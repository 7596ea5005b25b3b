// Dynamic destinations: what the task manager does with the published items, the picker's
// answer and the configuration a pick leaves behind.
#include "jobwarden/slp/selection_text.h"
#include "jobwarden/tests/slp/slp_fixture.h"

namespace jobwarden::testing {
namespace {

constexpr std::uint32_t kPrinted = QSA_JOB_PRINTED, kCancelled = QSA_JOB_CANCELLED;
using Behaviour = FakeSessions::Behaviour;

TEST(SelectionText, OnlyAHostAndAQueueNameAreTaken) {
  struct Case {
    std::string text;
    bool refused;
    std::string host = "", queue = "";  // the parts of a taken text with a colon
  };
  const Case cases[] = {
      {"printer1:lp", false, "printer1", "lp"},
      {"printer1 : lp", false, "printer1", "lp"},
      {"printer1", false, "", ""},  // no colon: the job keeps its first destination
      {"printer1 :lp,x", false, "printer1", "lp,x"},
      {"printer1 : lp;AN_print_banner=yes", true},
      {"printer1 : lp=x", true},
      {"printer1 : my lp", true},
      {"my printer : lp", true},
      {"printer1  : lp", true},
      {"printer1 :  lp", true},
      {"printer1 : l\x1bp", true},
      {"printer1 : lp\n", true},
      {"printer1 : \x7f", true},
      {" : lp", true},
      {"printer1 : ", true},
      {std::string(39, 'h') + " : " + std::string(9, 'q'), false, std::string(39, 'h'), std::string(9, 'q')},
      {std::string(40, 'h') + ":q", true},
      {"h:" + std::string(40, 'q'), true},
      {std::string(30, 'h') + " : " + std::string(19, 'q'), true},  // 52 in all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(slp::selection_fault(c.text).has_value(), c.refused);
    if (c.refused || c.host.empty()) continue;
    const auto parts = slp::split_selection(c.text);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->queue, c.queue);
  }
}

class SlpSelectionTest : public JobwardenTest, public SlpFixture {
 protected:
  void SetUp() override {
    JobwardenTest::SetUp();
    sessions_.set_behaviour(Behaviour::Succeed);
  }
  CTaskManagerApp& start() {
    first_start_ = sessions_.starts().size();
    return start_app(&selection_);
  }
  void answer(std::uint32_t job, std::uint32_t pick) { post(TM_SLP_SELECTION, pick == 0 ? 0 : 6, job); }
  // The address of each host a session was started for since the app started, in order.
  std::vector<std::string> sent_to() {
    std::vector<std::string> out;
    for (std::size_t i = first_start_; i < sessions_.starts().size(); ++i) {
      const CTmHost* host = scheduler().FindHost(sessions_.starts()[i].host);
      out.push_back(host ? host->address() : "?");
    }
    return out;
  }
  static std::string queue_value(std::uint32_t queue, const std::string& name) {
    std::string text;
    user_key("Queues\\" + hex8(queue)).get_string(name, text);
    return text;
  }
  static bool exists(const std::string& below) {
    reg::RegKey key;
    return reg::open_key(reg::RootKey::CurrentUser, "Software\\Corvane\\Pellanor\\" + below, reg::Access::Read, key) ==
           reg::Status::Ok;
  }

  slp::CSlpSelection selection_{store_};
  std::size_t first_start_ = 0;
};

// The queue (400, dynamic) has destination 1 at "host11" with remote queue "lp", unless the
// case says it has none.
TEST_F(SlpSelectionTest, TheSelectionStepsDecideWhereTheJobGoes) {
  struct Answer {
    std::uint32_t pick;
    std::string destination;
  };
  struct Case {
    const char* name;
    std::optional<std::string> published;  // nothing: the service's key is missing
    bool queue_destination;
    std::optional<Answer> answer;  // nothing: the message comes with no value in the job's key
    int answers;                   // how often TM_SLP_SELECTION comes
    std::uint32_t final_state;
    std::vector<std::string> sent_to;
  };
  const std::string two = "printer1:lp;printer2:pcl";
  const Case cases[] = {
      {"one item", "printer1:lp", true, {}, 0, kPrinted, {"printer1"}},
      {"one item the job already has", "HOST11:Lp", true, {}, 0, kPrinted, {"host11"}},
      {"one item refused", "printer1:lp;AN_print_banner=yes", true, {}, 0, kCancelled, {}},
      {"empty", "", true, {}, 0, kPrinted, {"host11"}},
      {"empty without destination", "", false, {}, 0, kCancelled, {}},
      {"no key", std::nullopt, true, {}, 0, kPrinted, {"host11"}},
      {"picked", two, true, Answer{0, "printer2 : pcl"}, 1, kPrinted, {"printer2"}},
      {"picked without blanks", two, true, Answer{0, "printer2:pcl"}, 1, kPrinted, {"printer2"}},
      {"picked without destination", two, false, Answer{0, "printer2 : pcl"}, 1, kPrinted, {"printer2"}},
      {"picked the queue's own", two, true, Answer{0, "Host11 : LP"}, 1, kPrinted, {"host11"}},
      {"picked without colon", two, true, Answer{0, "printer2"}, 1, kPrinted, {"host11"}},
      {"picked and refused", two, true, Answer{0, "printer2 : pcl;LPDAN_print_format=x"}, 1, kCancelled, {}},
      {"picked with a control byte", two, true, Answer{0, "printer2 : p\rcl"}, 1, kCancelled, {}},
      {"cancelled", two, true, Answer{1, ""}, 1, kCancelled, {}},
      {"another value", two, true, Answer{7, "printer2 : pcl"}, 1, kCancelled, {}},
      {"read error", two, true, std::nullopt, 1, kCancelled, {}},
      {"answered twice", two, true, Answer{0, "printer2 : pcl"}, 2, kPrinted, {"printer2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    add_destination(1, 11);
    add_queue(400, c.queue_destination ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{}, 4, 1);
    publish(c.published, "(printer1:lp:(color=no),)");
    const std::uint32_t job = submit(400);
    start();
    if (c.answers > 0) {
      // Several items: stored in the job for the picker, with the prompt.
      EXPECT_EQ(app_->state(), SchedulerState::AwaitingSelection);
      EXPECT_EQ(job_value(job, "DynaDest"), two);
      EXPECT_EQ(job_value(job, "DynaDestAttrs"), "(printer1:lp:(color=no),)");
      EXPECT_EQ(prompts(job), 1);
      EXPECT_TRUE(has_entry(job, {P, QSA_PROGRESS_AWAITING_DESTINATION, 0}));
      EXPECT_TRUE(sent_to().empty());
      if (c.answer) write_pick(job, c.answer->pick, c.answer->destination);
      for (int i = 0; i < c.answers; ++i) answer(job, c.answer ? c.answer->pick : 0);
    }
    EXPECT_EQ(state(job), c.final_state) << ::testing::PrintToString(history(job));
    EXPECT_EQ(sent_to(), c.sent_to);
    EXPECT_EQ(prompts(job), c.answers > 0 ? 1 : 0);  // a second answer reopens nothing
    if (c.answer && c.answers > 0) {
      EXPECT_EQ(job_value(job, "DynaDest"), c.answer->destination);
    }
    EXPECT_NE(app_->state(), SchedulerState::AwaitingSelection);
  }
}

TEST_F(SlpSelectionTest, APickReplacesTheQueuesDestinationsAndKeepsWhatOthersUse) {
  // Queue 400 lists destinations 1, 2 and 3; queue 500 still uses destination 2 and, through
  // destination 4, host 13.
  add_destination(1, 11);
  add_destination(2, 12);
  add_destination(3, 13);
  add_destination(4, 13);
  add_queue(400, {1, 2, 3}, 4, 1);
  add_queue(500, {2, 4});
  user_key("Queues\\" + hex8(400)).set_string("NameValuePairs", "LPDAN_queue_name=old;AN_print_banner=yes");
  add_queue(600, {}, 4, 1);  // without options of its own
  publish("printer1:lp");
  const std::uint32_t job = submit(400);
  start();
  ASSERT_EQ(state(job), kPrinted) << ::testing::PrintToString(history(job));
  // Through the store, in order: the queue's values, two ids, the new host and destination,
  // the ones replaced, then the queue's new list.
  EXPECT_EQ(store_.hive_calls, (std::vector<std::string>{"read queue", "library change", "library change",
                                                         "library change", "write queue"}));

  const std::string listed = queue_value(400, "Destinations");
  ASSERT_EQ(listed.size(), 8u);
  EXPECT_FALSE(exists("Destinations\\" + hex8(1)));
  EXPECT_FALSE(exists("Hosts\\" + hex8(11)));
  EXPECT_FALSE(exists("Destinations\\" + hex8(3)));
  EXPECT_TRUE(exists("Destinations\\" + hex8(2)));
  EXPECT_TRUE(exists("Hosts\\" + hex8(12)));
  EXPECT_TRUE(exists("Hosts\\" + hex8(13)));
  EXPECT_TRUE(exists("Destinations\\" + hex8(4)));

  reg::RegKey destination = user_key("Destinations\\" + listed);
  std::string name, options;
  std::uint32_t host = 0, protocol = 0, port = 0, is_dynamic = 0;
  destination.get_string("", name);
  destination.get_string("NameValuePairs", options);
  destination.get_dword("Host", host);
  destination.get_dword("Protocol", protocol);
  destination.get_dword("Port", port);
  destination.get_dword("IsDynamic", is_dynamic);
  EXPECT_EQ(name, "printer1");
  // The queue's own remote queue name would win over the picked one: it is left out.
  EXPECT_EQ(options, "AN_print_banner=yes;LPDAN_queue_name=lp");
  EXPECT_EQ(std::tuple(protocol, port, is_dynamic), std::tuple(1u, 515u, 1u));
  reg::RegKey new_host = user_key("Hosts\\" + hex8(host));
  std::string host_name, address;
  std::uint32_t timeout = 0;
  new_host.get_string("", host_name);
  new_host.get_string("Address", address);
  new_host.get_dword("Timeout", timeout);
  EXPECT_EQ(std::tuple(host_name, address, timeout), std::tuple("Print Host: printer1", "printer1", 300u));

  // A queue without options gives its new destination the usual ones.
  const std::uint32_t second = submit(600);
  command(TM_CMD_NEW_JOB, second);
  ASSERT_EQ(state(second), kPrinted);
  user_key("Destinations\\" + queue_value(600, "Destinations")).get_string("NameValuePairs", options);
  EXPECT_EQ(options,
            "LPDAN_relax_af_inet=yes;AN_print_banner=no;LPDAN_print_format=postscript;LPDAN_reverse_order=no;"
            "LPDAN_queue_name=lp");
}

TEST_F(SlpSelectionTest, APickWhoseDestinationCannotBeStoredLeavesTheQueueAsItWas) {
  add_destination(1, 11);
  add_destination(3, 13);
  add_queue(400, {1, 3}, 4, 1);
  const std::string listed = queue_value(400, "Destinations");
  publish("printer1:lp");
  store_.unmade_change = 2;  // after the new ids: the new host and destination
  const std::uint32_t job = submit(400);
  start();
  EXPECT_EQ(state(job), kCancelled) << ::testing::PrintToString(history(job));
  EXPECT_EQ(queue_value(400, "Destinations"), listed);
  for (const std::string& below :
       {"Destinations\\" + hex8(1), "Hosts\\" + hex8(11), "Destinations\\" + hex8(3), "Hosts\\" + hex8(13)})
    EXPECT_TRUE(exists(below)) << below;
  EXPECT_TRUE(sent_to().empty());
}

TEST_F(SlpSelectionTest, AnAnswerForAJobAlreadyOnItsWayQueuesNothingTwice) {
  sessions_.set_behaviour(Behaviour::Wait);
  add_destination(1, 11);
  add_queue(400, {1}, 4, 1);
  publish("printer1:lp");
  const std::uint32_t job = submit(400);
  start();
  ASSERT_EQ(sent_to(), std::vector<std::string>{"printer1"});
  // A stray pick of another destination while the job is being sent.
  write_pick(job, 0, "host11 : lp");
  answer(job, 0);
  EXPECT_EQ(job_value(job, "DynaDest"), "host11 : lp");  // as the picker left it
  CTmJob* held = scheduler().FindJob(job);
  ASSERT_TRUE(held);
  scheduler().DispatchJob(*held);
  int queued = 0;
  for (const auto& host : scheduler().hosts()) queued += static_cast<int>(host->queue().size());
  EXPECT_EQ(queued, 1);
  EXPECT_TRUE(has_entry(job, {D, 2, 0}));  // the answer was noted and ignored
  sessions_.session_of(sessions_.starts()[0].host)->Complete(0);
  pump();
  EXPECT_EQ(state(job), kPrinted);
  EXPECT_EQ(sent_to().size(), 1u);
}

TEST_F(SlpSelectionTest, AHeadThatNeedsNoPromptLetsTheJobsBehindItGo) {
  add_destination(1, 11);
  add_queue(400, {1}, 4, 1);
  publish("printer1:lp;printer2:pcl");
  const std::uint32_t first = submit(400);
  const std::uint32_t second = submit(400);
  const std::uint32_t third = submit(400);
  start();
  ASSERT_EQ(prompts(first) + prompts(second) + prompts(third), 1);
  const std::uint32_t prompted = prompts(first) ? first : prompts(second) ? second : third;
  // Meanwhile the service finds one printer only: the jobs behind need no prompt.
  publish("printer1:lp");
  write_pick(prompted, 0, "printer2 : pcl");
  answer(prompted, 0);
  for (std::uint32_t job : {first, second, third}) EXPECT_EQ(state(job), kPrinted) << job;
  EXPECT_EQ(prompts(first) + prompts(second) + prompts(third), 1);
  EXPECT_EQ(app_->state(), SchedulerState::Running);
  advance(3);
  EXPECT_TRUE(loop_->quit_requested());
}

TEST_F(SlpSelectionTest, AnOpenPromptOutlivesCommandsAndTheIdleCheck) {
  add_destination(1, 11);
  add_queue(400, {1}, 4, 1);
  add_queue(500, {1});
  publish("printer1:lp;printer2:pcl");
  const std::uint32_t waiting = submit(400);
  const std::uint32_t plain = submit(500);
  start();
  EXPECT_EQ(state(plain), kPrinted);
  for (std::uint32_t cmd : {TM_CMD_ABORT_ALL, TM_CMD_ABORT_JOB, TM_CMD_CANCEL_JOB})
    command(cmd, cmd == TM_CMD_ABORT_ALL ? 0 : plain);
  EXPECT_EQ(app_->state(), SchedulerState::AwaitingSelection);
  advance(10);
  EXPECT_FALSE(loop_->quit_requested());
  EXPECT_EQ(app_->state(), SchedulerState::AwaitingSelection);

  // The user cancels the waiting job: its prompt closes, and its late answer changes nothing.
  ASSERT_EQ(qsaCancelJob(waiting), ResultCode::Success);
  command(TM_CMD_CANCEL_JOB, waiting);
  EXPECT_NE(app_->state(), SchedulerState::AwaitingSelection);
  write_pick(waiting, 0, "printer2 : pcl");
  answer(waiting, 0);
  EXPECT_EQ(state(waiting), kCancelled);
  EXPECT_EQ(prompts(waiting), 1);
  EXPECT_EQ(job_value(waiting, "DynaDest"), "printer2 : pcl");
  EXPECT_EQ(sessions_.starts().size(), 1u);
  advance(3);
  EXPECT_TRUE(loop_->quit_requested());
}

// The management program that would show the picker ends (its picker killed unanswered, as at
// logout) and starts again while the prompt is open: the new one is prompted too, once, and
// nobody is after the answer.
TEST_F(SlpSelectionTest, AStatusWindowThatStartsWhileThePromptIsOpenIsPromptedAgain) {
  add_destination(1, 11);
  add_queue(400, {1}, 4, 1);
  publish("printer1:lp;printer2:pcl");
  std::optional<pid_t> window = 100;
  slp::CSlpSelection watched(store_, slp::PromptWatch([&window] { return window; }));
  const std::uint32_t job = submit(400);
  first_start_ = sessions_.starts().size();
  start_app(&watched);
  EXPECT_EQ(prompts(job), 1);
  advance(3);
  EXPECT_EQ(prompts(job), 1) << "the window that was told";
  window.reset();
  advance(3);
  EXPECT_EQ(prompts(job), 1) << "nobody to tell";
  window = 200;
  advance(2);
  EXPECT_EQ(prompts(job), 2) << "the new window";
  advance(3);
  EXPECT_EQ(prompts(job), 2);

  write_pick(job, 0, "printer2 : pcl");
  answer(job, 0);
  EXPECT_EQ(state(job), kPrinted);
  EXPECT_EQ(sent_to(), std::vector<std::string>{"printer2"});
  window = 300;
  advance(3);
  EXPECT_EQ(prompts(job), 2) << "answered: no prompt any more";
}

}  // namespace
}  // namespace jobwarden::testing
