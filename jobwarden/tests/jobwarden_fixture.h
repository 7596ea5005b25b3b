#pragma once
// The task manager's application on a real job library in a private state root, driven in
// virtual time: a manual clock, the real event loop with an in-process message queue, and
// stand-in sessions.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "jobwarden/app/task_manager.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "jobwarden/tests/fake_session.h"
#include "jobwarden/tests/library_reads.h"
#include "jobwarden/tests/library_setup.h"
#include "platform/clock/clock.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/local_message_queue.h"
#include "platform/ipc/registered_message.h"
#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"
#include "testing/state_root.h"

namespace jobwarden::testing {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// The library, with a switch that makes it refuse status reports. It notes the values of the
// user's hive asked of it and the configuration changes, in order.
class SwitchableStore final : public JobStore {
 public:
  bool refuse = false;
  std::vector<std::string> hive_calls;
  bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                      const std::optional<std::string>& text) override {
    if (refuse) return false;
    return inner_.set_job_status(job, host, level, code, text);
  }
  JobsFetch get_jobs() override { return inner_.get_jobs(); }
  JobFetch get_job(std::uint32_t id) override { return inner_.get_job(id); }
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override { return inner_.pending_job_ids(); }
  bool cancel_job(std::uint32_t id) override { return inner_.cancel_job(id); }
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t id) override {
    hive_calls.push_back("read pick");
    return inner_.read_slp_pick(id);
  }
  std::optional<QueueDestinations> read_queue_destinations(std::uint32_t id) override {
    hive_calls.push_back("read queue");
    return inner_.read_queue_destinations(id);
  }
  bool set_queue_destinations(std::uint32_t id, const std::string& listed) override {
    hive_calls.push_back("write queue");
    return inner_.set_queue_destinations(id, listed);
  }
  // The configuration change of this number (1 for the first) is left unmade, as a failing one.
  std::size_t unmade_change = 0;
  void with_library(const std::function<void()>& call, LibraryCall kind) override {
    if (kind == LibraryCall::Change) {
      hive_calls.push_back("library change");
      if (++changes_ == unmade_change) return;
    }
    inner_.with_library(call, kind);
  }
  // The entries are stored at once; the confirmation may be held back, as a busy store thread's.
  bool hold_confirmations = false;
  void when_stored(std::function<void()> stored) override {
    if (hold_confirmations)
      held_.push_back(std::move(stored));
    else
      stored();
  }
  // Runs the first `count` held confirmations (all by default), as the store thread does on its own.
  void confirm(std::size_t count = SIZE_MAX) {
    std::vector<std::function<void()>> held = std::move(held_);
    held_.clear();
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (i < count)
        held[i]();
      else
        held_.push_back(std::move(held[i]));
    }
  }
  std::size_t held_confirmations() const { return held_.size(); }
  // A call made ahead (a session asking for its job number) may be held back as well, until
  // give_job_numbers.
  bool hold_job_numbers = false;
  void call_ahead(std::function<void(JobStore& library)> call) override {
    hive_calls.push_back("call ahead");
    if (hold_job_numbers)
      held_numbers_.push_back(std::move(call));
    else
      call(*this);
  }
  void give_job_numbers() {
    std::vector<std::function<void(JobStore&)>> held = std::move(held_numbers_);
    held_numbers_.clear();
    for (auto& call : held) call(*this);
  }
  std::size_t held_job_numbers() const { return held_numbers_.size(); }
  // A read of every pending job may be held back too, until release_reads; it reads the jobs
  // then, as the store thread does when the read's turn comes.
  bool hold_reads = false;
  void read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) override {
    if (hold_reads)
      held_reads_.emplace_back(std::move(slice), std::move(wanted));
    else
      JobStore::read_jobs(std::move(slice), std::move(wanted));
  }
  void release_reads() {
    auto held = std::move(held_reads_);
    held_reads_.clear();
    for (auto& [slice, wanted] : held) JobStore::read_jobs(std::move(slice), std::move(wanted));
  }
  bool reads_held() const { return !held_reads_.empty(); }

 private:
  SpoolcoreStore inner_;
  std::size_t changes_ = 0;
  std::vector<std::function<void()>> held_;
  std::vector<std::function<void(JobStore&)>> held_numbers_;
  std::vector<std::pair<std::function<bool(JobsSlice)>, std::function<bool()>>> held_reads_;
};

class JobwardenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.emplace("jobwarden");
    ASSERT_FALSE(root_->path().empty());
    install_ = make_install(root_->path());
    for (std::uint32_t protocol : {1u, 2u, 9u}) machine_key("Protocols\\" + hex8(protocol)).set_dword("Port", 515);
    ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
    clock_.emplace(platform::clock::SystemClock().wall_seconds() + 10, 1'000'000);
    platform::clock::install_clock(&*clock_);
    new_loop();
  }

  // A fresh loop, as a new process of the program has.
  void new_loop() {
    if (loop_) (void)loop_->set_message_source(nullptr);  // a detach cannot fail
    waiting_ = 0;
    std::error_code ec;
    loop_ = platform::eventloop::EventLoop::create(*clock_, ec);
    queue_ = platform::eventloop::LocalMessageQueue::create(ec);
    ASSERT_TRUE(loop_ && queue_);
    ASSERT_FALSE(loop_->set_message_source(queue_.get()));
    loop_->set_message_handler([this](const platform::ipc::Message& m) {
      --waiting_;
      // Only the application and the test post here: each message is one of the task manager's.
      if (app_) {
        EXPECT_TRUE(app_->DispatchThreadMessage(m)) << "message " << m.message << " " << m.wparam;
      }
    });
  }

  void TearDown() override {
    if (app_ && app_->state() != SchedulerState::ShuttingDown) app_->Shutdown(0);
    if (app_) app_->exit_steps();
    app_.reset();
    (void)loop_->set_message_source(nullptr);  // a detach cannot fail
    loop_.reset();
    platform::clock::install_clock(nullptr);
    qsaDeInitialize();
    root_.reset();
  }

  static reg::RegKey machine_key(const std::string& below) { return product_key(reg::RootKey::LocalMachine, below); }
  static reg::RegKey user_key(const std::string& below) { return product_key(reg::RootKey::CurrentUser, below); }

  // Configuration as the wizards leave it: host h has address "host<h>"; destination d uses
  // host d % 100 unless told; queue q lists its destinations in order.
  static void add_host(std::uint32_t id, std::uint32_t timeout = 30) {
    reg::RegKey k = user_key("Hosts\\" + hex8(id));
    k.set_string("Address", "host" + std::to_string(id));
    k.set_dword("Timeout", timeout);
  }
  static void add_destination(std::uint32_t id, std::uint32_t host, std::uint32_t protocol = 1,
                              const std::string& options = "LPDAN_queue_name=lp") {
    add_host(host);
    reg::RegKey k = user_key("Destinations\\" + hex8(id));
    k.set_dword("Host", host);
    k.set_dword("Protocol", protocol);
    k.set_dword("Port", 0);
    k.set_string("NameValuePairs", options);
  }
  static void add_queue(std::uint32_t id, const std::vector<std::uint32_t>& destinations, std::uint32_t type = 0,
                        std::uint32_t is_dynamic = 0) {
    std::string list;
    for (std::uint32_t d : destinations) list += (list.empty() ? "" : ";") + hex8(d);
    reg::RegKey k = user_key("Queues\\" + hex8(id));
    k.set_string("", "Queue " + hex8(id));
    k.set_string("Destinations", list);
    k.set_dword("DestinationType", type);
    k.set_dword("IsDynamic", is_dynamic);
    k.set_dword("CopyCount", 1);
  }

  // Submits a small file to the queue; the new job's id.
  std::uint32_t submit(std::uint32_t queue) { return submit_bytes(queue, "%!PS\nshowpage\n"); }
  // Submits a file `name` holding `bytes`; the new job's id.
  std::uint32_t submit_bytes(std::uint32_t queue, const std::string& bytes, const std::string& name = "doc.ps") {
    const std::uint32_t id = add_file_job(root_->path() / name, bytes, queue);
    if (id == 0) ADD_FAILURE() << "no job was added";
    return id;
  }

  static std::set<std::uint32_t> all_jobs() { return job_ids(); }
  static std::uint32_t state(std::uint32_t job) { return job_state(job); }
  static std::vector<Entry> history(std::uint32_t job) { return job_history(job); }
  static bool has_entry(std::uint32_t job, Entry entry) { return entries_like(job, entry) > 0; }

  // `settle`: the loop runs until it has nothing to do; else nothing ran after the start.
  CTaskManagerApp& start_app(SelectionStep* selection = nullptr, bool settle = true) {
    launch_app(sessions_, selection);
    if (settle) pump();
    return *app_;
  }
  // The application on this fixture's loop, store and message queue, making its sessions with
  // `sessions`; started, nothing run yet.
  CTaskManagerApp& launch_app(SessionFactory& sessions, SelectionStep* selection) {
    auto post = [this](std::uint32_t m, std::uint64_t w, std::uint64_t l) {
      ++waiting_;
      queue_->post(m, w, l);
      return true;
    };
    app_.emplace(CTaskManagerApp::Services{*loop_, store_, sessions, post, tm_message(), selection, {}});
    app_->Start();
    return *app_;
  }
  static std::uint32_t tm_message() { return platform::ipc::register_message("QSA_TM_MESSAGE"); }
  void post(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam) {
    ++waiting_;
    queue_->post(message, wparam, lparam);
    pump();
  }
  void command(std::uint32_t command, std::uint32_t parameter) { post(tm_message(), command, parameter); }

  // Runs the loop until no message waits and no timer is due now, or the program ended.
  void pump() {
    for (int i = 0; i < 100000; ++i) {
      if (loop_->quit_requested()) return;
      loop_->run_once(0);
      // The steps that bind a read's jobs are neither messages nor timers.
      if (waiting_ == 0 && !reading()) {
        loop_->run_once(0);
        if (waiting_ == 0 && !reading()) return;
      }
    }
    ADD_FAILURE() << "the loop does not settle";
  }
  // A read binds its jobs, unless the store holds it back.
  bool reading() const { return app_ && app_->reading() && !store_.reads_held(); }
  // Virtual time passes, one second at a time.
  void advance(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock_->advance_ms(1000);
      pump();
    }
  }
  std::int64_t now() const { return clock_->wall_seconds(); }
  Scheduler& scheduler() { return app_->scheduler(); }

  std::optional<platform::testing::ScopedStateRoot> root_;
  fs::path install_;
  std::optional<platform::clock::ManualClock> clock_;
  std::unique_ptr<platform::eventloop::EventLoop> loop_;
  std::unique_ptr<platform::eventloop::LocalMessageQueue> queue_;
  int waiting_ = 0;
  SwitchableStore store_;
  FakeSessions sessions_;
  std::optional<CTaskManagerApp> app_;
};

}  // namespace jobwarden::testing
