#pragma once
// Jobs in a private installation: the stand-in task manager, a spool folder, a configuration
// of queues, destinations, hosts and a protocol written straight into the registry, the
// broadcasts that reach this process, and the message boxes of the library.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/ipc/message.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/registered_message.h"
#include "platform/ipc/window_registry.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/tests/task_manager_fixture.h"

namespace spoolcore::testing {

inline std::string hex8(uint32_t id) {
  char name[9];
  std::snprintf(name, sizeof name, "%.8X", id);
  return name;
}

// A message that arrived at this test's window.
struct Seen {
  std::string name;  // the registered name, or the number
  uint64_t wparam = 0;
  uint64_t lparam = 0;
  bool operator==(const Seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << seen.name << "(" << seen.wparam << ", " << seen.lparam << ")";
}

class JobTest : public TaskManagerTest {
 protected:
  void SetUp() override {
    TaskManagerTest::SetUp();
    spool_ = install_ / "Spool";
    fs::create_directory(spool_);
    fs::permissions(spool_, fs::perms(01733));  // as the set-up leaves it
    boxes_ = std::make_shared<platform::msgbox::RecordingProvider>();
    platform::msgbox::set_provider(boxes_);
    std::error_code ec;
    queue_ = platform::ipc::MessageQueue::create_for_this_thread(ec);
    ASSERT_TRUE(queue_) << ec.message();
    window_ = platform::ipc::WindowRegistration::create(*queue_, "TJobTest", "Job test", ec);
    ASSERT_TRUE(window_) << ec.message();
    machine_key("Protocols\\00000001").set_dword("Port", 515);
  }

  void TearDown() override {
    window_.reset();
    queue_.reset();
    platform::msgbox::set_provider(nullptr);
    TaskManagerTest::TearDown();
  }

  // The broadcasts and posts that arrived since the last call.
  std::vector<Seen> seen() {
    std::vector<Seen> out;
    while (auto message = queue_->try_receive())
      out.push_back({name_of(message->message), message->wparam, message->lparam});
    return out;
  }

  static std::string name_of(uint32_t message) {
    for (const char* name : {"QSA_UI_MESSAGE", "QSA_SLP_UI_MESSAGE", "QSA_TM_MESSAGE"})
      if (platform::ipc::register_message(name) == message) return name;
    return std::to_string(message);
  }

  // Configuration, written as the wizards would leave it.
  static void add_queue(uint32_t id, const std::string& destinations, uint32_t type = 0, uint32_t schedule = 0,
                        uint32_t is_dynamic = 0, uint32_t current = 0) {
    reg::RegKey key = user_key("Queues\\" + hex8(id));
    key.set_string("", "Queue " + hex8(id));
    key.set_string("Destinations", destinations);
    key.set_dword("DestinationType", type);
    key.set_dword("Schedule", schedule);
    key.set_dword("IsDynamic", is_dynamic);
    key.set_dword("CurrentDestination", current);
    key.set_dword("CopyCount", 2);
    key.set_dword("PrintOptions", 5);
  }

  static void add_destination(uint32_t id, uint32_t host, uint32_t port = 0, const std::string& options = "",
                              uint32_t protocol = 1) {
    reg::RegKey key = user_key("Destinations\\" + hex8(id));
    key.set_dword("Host", host);
    key.set_dword("Protocol", protocol);
    key.set_dword("Port", port);
    key.set_string("NameValuePairs", options);
  }

  static void add_host(uint32_t id, const std::string& address, uint32_t timeout = 30) {
    reg::RegKey key = user_key("Hosts\\" + hex8(id));
    key.set_string("Address", address);
    key.set_dword("Timeout", timeout);
  }

  // A file to submit.
  fs::path document(const std::string& name, const std::string& content) {
    const fs::path file = root_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

  // The ids of the job keys, in enumeration order.
  static std::vector<uint32_t> job_ids() {
    std::vector<uint32_t> ids;
    for (const auto& job : jobs()) ids.push_back(job.Id);
    return ids;
  }

  // Copies of the enumerated job records, with their texts.
  struct Job {
    uint32_t Id, SubmitTime, CompleteTime, PrintTime, CompletionStatus, QueueID, HostID;
    std::string Name, UserName, HostName, FilePath, CFFile, DynaDest, DynaDestAttrs;
  };
  static std::vector<Job> jobs() {
    Enumeration e = enumerate(qsaEnumJobs);
    std::vector<Job> out;
    if (e.second != ResultCode::Success) return out;
    for (uint32_t i = 0; i < e.count; ++i) {
      const auto& r = e.record<JobRecord>(i);
      out.push_back({r.Id, r.SubmitTime, r.CompleteTime, r.PrintTime, r.CompletionStatus, r.QueueID, r.HostID, r.Name,
                     r.UserName, r.HostName, r.FilePath, r.CFFile, r.DynaDest, r.DynaDestAttrs});
    }
    return out;
  }

  static std::optional<Job> job(uint32_t id) {
    for (const auto& j : jobs())
      if (j.Id == id) return j;
    return std::nullopt;
  }

  static std::string temp_file_of(uint32_t id) {
    reg::RegKey key = user_key("Jobs\\" + hex8(id));
    std::string text;
    key.get_string("TempFile", text);
    return text;
  }

  // A job key written directly, in the given state.
  static void put_job(uint32_t id, uint32_t queue, uint32_t status, const std::string& temp_file = "") {
    reg::RegKey key = user_key("Jobs\\" + hex8(id));
    key.set_string("", "doc " + hex8(id));
    key.set_dword("CompletionStatus", status);
    key.set_dword("QueueID", queue);
    key.set_dword("SubmitTime", 1000 + id);
    key.set_dword("CompleteTime", 0);
    key.set_dword("PrintTime", 2000 + id);
    key.set_string("UserName", "user");
    key.set_string("HostName", "host");
    key.set_string("TempFile", temp_file);
    key.set_string("CFFile", "cf");
  }

  std::vector<fs::path> spool_files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(spool_)) files.push_back(entry.path());
    return files;
  }

  fs::path spool_;
  std::shared_ptr<platform::msgbox::RecordingProvider> boxes_;
  std::optional<platform::ipc::MessageQueue> queue_;
  std::optional<platform::ipc::WindowRegistration> window_;
};

// Jobs at a time the test sets, submitted to one queue without destinations.
class ClockedJobTest : public JobTest {
 protected:
  static constexpr uint32_t kQueue = 0x51;
  static constexpr uint32_t kNow = 1781000000;

  void SetUp() override {
    JobTest::SetUp();
    platform::clock::install_clock(&clock_);
    add_queue(kQueue, "");
  }
  void TearDown() override {
    platform::clock::install_clock(nullptr);
    JobTest::TearDown();
  }

  platform::clock::ManualClock clock_{kNow};
};

}  // namespace spoolcore::testing
