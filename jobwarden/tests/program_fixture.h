/*
 * Runs the built jobwarden program as child processes against a fresh state root for each test.
 * SetUp creates an install folder, copies the program into it, writes one protocol, host,
 * destination and queue into the registry, and then initializes the library. TearDown kills and
 * reaps every started child, then deinitializes the library and drops the state root, in that
 * order. The helpers submit jobs through the library, read job state and history, and spawn the
 * program with the caller's environment plus any extras.
 */
#pragma once
// The real jobwarden program, started as a process on a private state root with one queue
// whose destination is an LPD host; tests point the destination elsewhere as they need.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "jobwarden/tests/library_reads.h"
#include "jobwarden/tests/library_setup.h"
#include "platform/identity/credentials.h"
#include "platform/ipc/named_event.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"
#include "testing/state_root.h"

namespace jobwarden::testing {

namespace program_fixture {
namespace fs = std::filesystem;
namespace reg = platform::registry;
using namespace std::chrono_literals;

// Polls every 20 ms and evaluates the condition at least once; returns false once the deadline has
// passed while the condition is still false.
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The state root must exist first, because make_install and every registry write below resolve
    // under it.
    root_.emplace("jobwarden-program");
    install_ = make_install(root_->path());
    fs::copy_file(JOBWARDEN_PROGRAM, install_ / "jobwarden");
    key(reg::RootKey::LocalMachine, "Protocols\\00000001").set_dword("Port", 515);
    reg::RegKey host = key(reg::RootKey::CurrentUser, "Hosts\\0000000B");
    host.set_string("Address", "printer.invalid");
    host.set_dword("Timeout", 30);
    reg::RegKey destination = key(reg::RootKey::CurrentUser, "Destinations\\00000001");
    destination.set_dword("Host", 11);
    destination.set_dword("Protocol", 1);
    reg::RegKey queue = key(reg::RootKey::CurrentUser, "Queues\\00000064");
    queue.set_string("Destinations", "00000001");
    queue.set_dword("CopyCount", 1);
    // Initialization comes after the registry entries, so the library sees the configured queue
    // from the start.
    ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  }
  void TearDown() override {
    // Children are reaped before the library is deinitialized and the root is removed, so no
    // started process outlives the state it uses.
    for (auto& child : children_) {
      // Most have ended and been reaped already; the kill ends the others and the wait reaps them.
      (void)child.kill(SIGKILL);
      std::error_code ec;
      (void)child.wait(ec);
    }
    qsaDeInitialize();
    root_.reset();
  }

  static reg::RegKey key(reg::RootKey root, const std::string& below) { return product_key(root, below); }

  // Adds a job; the library wakes or starts the task manager.
  std::uint32_t submit(std::int64_t print_in_seconds = 0) {
    const std::uint32_t id = add_file_job(root_->path() / "doc.ps", "%!PS\n", 100);
    // An id of 0 means the add failed and is returned untouched; a delay of 0 leaves PrintTime
    // unset. For example, if now is 1,000,000 s and the delay is 3600, PrintTime becomes
    // 1,003,600, cast to 32 bits.
    if (id != 0 && print_in_seconds) {
      const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
      const auto at = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count() + print_in_seconds;
      key(reg::RootKey::CurrentUser, "Jobs\\" + hex8(id)).set_dword("PrintTime", static_cast<std::uint32_t>(at));
    }
    return id;
  }
  // A job due in an hour, submitted while no program is installed, so that nothing takes it
  // up before its print time is set.
  std::uint32_t submit_waiting_job() {
    // With the program renamed away, the library cannot start a task manager during submit; it is
    // renamed back only after PrintTime is written.
    fs::rename(install_ / "jobwarden", install_ / "jobwarden.away");
    const std::uint32_t job = submit(3600);
    fs::rename(install_ / "jobwarden.away", install_ / "jobwarden");
    return job;
  }
  static std::set<std::uint32_t> jobs() { return job_ids(); }
  static std::uint32_t state(std::uint32_t job) { return job_state(job); }
  static int count_of(std::uint32_t job, std::pair<std::uint32_t, std::uint32_t> entry) {
    int n = 0;
    // Each match adds the bool as 1, so the result is the number of history entries with that
    // category and code.
    for (const Entry& e : job_history(job)) n += e.category == entry.first && e.code == entry.second;
    return n;
  }

  platform::process::Child& start(const std::vector<std::string>& arguments = {},
                                  const std::vector<std::string>& extra_environment = {},
                                  int stderr_fd = platform::process::kInheritStream) {
    std::error_code ec;
    platform::process::SpawnOptions options;
    options.argv = {(install_ / "jobwarden").string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = platform::identity::current_credentials(ec)->environment;
    // The extras are appended after the current user's environment, not merged into it.
    options.environment.insert(options.environment.end(), extra_environment.begin(), extra_environment.end());
    options.stderr_fd = stderr_fd;
    options.working_dir = install_;
    auto child = platform::process::spawn(options, ec);
    EXPECT_TRUE(child) << ec.message();
    // The child is kept in children_ so TearDown can reap it, and the deque keeps the returned
    // reference valid across later starts.
    children_.push_back(std::move(*child));
    return children_.back();
  }
  static bool event_exists() {
    std::error_code ec;
    return platform::ipc::NamedEvent::open("Pella_TMan_Event", ec).has_value();
  }
  static bool running() {
    std::uint32_t pid = 0;
    // Only the return value matters here; the reported pid is discarded.
    return qsaIsTMRunning(&pid) == 1;
  }
  static std::optional<platform::process::ExitStatus> exit_of(platform::process::Child& child) {
    std::error_code ec;
    std::optional<platform::process::ExitStatus> status;
    // Waits up to the default 20 s and returns nullopt if the child is still running by then.
    eventually([&] { return (status = child.try_wait(ec)).has_value(); });
    return status;
  }

  std::optional<platform::testing::ScopedStateRoot> root_;
  fs::path install_;
  std::deque<platform::process::Child> children_;  // references stay valid
};

}  // namespace program_fixture

using program_fixture::eventually;
using program_fixture::ProgramTest;

}  // namespace jobwarden::testing
