// The real jobwarden program, started as a process on a private state root.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "platform/identity/credentials.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "platform/testing/state_root.h"
#include "spoolcore/spoolcore.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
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
    root_.emplace("jobwarden-program");
    install_ = root_->path() / "install";
    fs::create_directories(install_ / "Spool");
    fs::copy_file(JOBWARDEN_PROGRAM, install_ / "jobwarden");
    key(reg::RootKey::LocalMachine, "").set_string("TargetDir", install_.string());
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
    ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  }
  void TearDown() override {
    for (auto& child : children_) {
      child.kill(SIGKILL);
      std::error_code ec;
      child.wait(ec);
    }
    qsaDeInitialize();
    root_.reset();
  }

  static reg::RegKey key(reg::RootKey root, const std::string& below) {
    reg::RegKey k;
    const std::string path = below.empty() ? "Software\\Corvane\\Pellanor" : "Software\\Corvane\\Pellanor\\" + below;
    EXPECT_EQ(reg::create_key(root, path, k), reg::Status::Ok);
    return k;
  }

  // Adds a job; the library wakes or starts the task manager.
  std::uint32_t submit(std::int64_t print_in_seconds = 0) {
    std::set<std::uint32_t> before = jobs();
    const fs::path file = root_->path() / "doc.ps";
    std::ofstream(file) << "%!PS\n";
    EXPECT_EQ(qsaAddJobEx(file.c_str(), 100, "doc.ps"), ResultCode::Success);
    for (std::uint32_t id : jobs()) {
      if (before.contains(id)) continue;
      if (print_in_seconds) {
        char name[9];
        std::snprintf(name, sizeof name, "%.8X", id);
        const auto at = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count() + print_in_seconds;
        key(reg::RootKey::CurrentUser, std::string("Jobs\\") + name).set_dword("PrintTime", static_cast<std::uint32_t>(at));
      }
      return id;
    }
    return 0;
  }
  static std::set<std::uint32_t> jobs() {
    std::set<std::uint32_t> ids;
    for (const JobRecord& r : records()) ids.insert(r.Id);
    return ids;
  }
  static std::vector<JobRecord> records() {
    std::uint32_t needed = 0, count = 0;
    if (qsaEnumJobs(nullptr, 0, &needed, &count) != ResultCode::MoreData) return {};
    std::vector<std::max_align_t> buffer(needed / sizeof(std::max_align_t) + 1);
    if (qsaEnumJobs(buffer.data(), needed, &needed, &count) != ResultCode::Success) return {};
    const auto* r = reinterpret_cast<const JobRecord*>(buffer.data());
    return {r, r + count};
  }
  static std::uint32_t state(std::uint32_t job) {
    for (const JobRecord& r : records())
      if (r.Id == job) return r.CompletionStatus & QSA_JOB_STATE_MASK;
    return 0xFFFF;
  }
  // (category, code) of each entry.
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> history(std::uint32_t job) {
    std::uint32_t needed = 0, count = 0;
    if (qsaGetJobStatus(job, nullptr, 0, &needed, &count) != ResultCode::MoreData) return {};
    std::vector<std::max_align_t> buffer(needed / sizeof(std::max_align_t) + 1);
    if (qsaGetJobStatus(job, buffer.data(), needed, &needed, &count) != ResultCode::Success) return {};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const auto* e = reinterpret_cast<const JobStatusEntry*>(buffer.data());
    for (std::uint32_t i = 0; i < count; ++i) out.emplace_back(e[i].Category, e[i].Code);
    return out;
  }
  static int count_of(std::uint32_t job, std::pair<std::uint32_t, std::uint32_t> entry) {
    int n = 0;
    for (const auto& e : history(job)) n += e == entry;
    return n;
  }

  platform::process::Child& start() {
    std::error_code ec;
    platform::process::SpawnOptions options;
    options.argv = {(install_ / "jobwarden").string()};
    options.environment = platform::identity::current_credentials(ec)->environment;
    options.working_dir = install_;
    auto child = platform::process::spawn(options, ec);
    EXPECT_TRUE(child) << ec.message();
    children_.push_back(std::move(*child));
    return children_.back();
  }
  static bool running() {
    std::uint32_t pid = 0;
    return qsaIsTMRunning(&pid) == 1;
  }
  static std::optional<platform::process::ExitStatus> exit_of(platform::process::Child& child) {
    std::error_code ec;
    std::optional<platform::process::ExitStatus> status;
    eventually([&] { return (status = child.try_wait(ec)).has_value(); });
    return status;
  }

  std::optional<platform::testing::ScopedStateRoot> root_;
  fs::path install_;
  std::deque<platform::process::Child> children_;  // references stay valid
};

TEST_F(ProgramTest, StartedForANewJobItTakesItUpAndEndsWhenIdle) {
  const std::uint32_t job = submit();  // the library starts the task manager
  ASSERT_TRUE(eventually([&] { return state(job) == 4; }));  // no session kind is built in yet
  EXPECT_EQ(count_of(job, {0, 0}), 1);
  EXPECT_EQ(count_of(job, {3, 214}), 1);
  EXPECT_EQ(count_of(job, {1, 213}), 1);  // the protocol has no session yet
  EXPECT_TRUE(eventually([] { return !running(); }, 10s));
}

TEST_F(ProgramTest, ASecondInstanceEndsAtOnceAndTheFirstEndsIdle) {
  platform::process::Child& first = start();
  ASSERT_TRUE(eventually(running));
  platform::process::Child& second = start();
  const auto second_exit = exit_of(second);
  ASSERT_TRUE(second_exit);
  EXPECT_EQ(second_exit->code, 0);
  std::error_code ec;
  EXPECT_FALSE(first.try_wait(ec));
  const auto first_exit = exit_of(first);
  ASSERT_TRUE(first_exit);
  EXPECT_EQ(*first_exit, (platform::process::ExitStatus{0, 0}));
}

TEST_F(ProgramTest, AnExitRequestOrAKillLeavesTheJobPending) {
  const std::uint32_t job = submit(3600);  // waits an hour
  ASSERT_TRUE(eventually([&] { return count_of(job, {3, 214}) == 1; }));
  std::uint32_t pid = 0;
  ASSERT_EQ(qsaIsTMRunning(&pid), 1);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(eventually([] { return !running(); }));
  EXPECT_EQ(count_of(job, {2, 203}), 1);  // pending at shutdown
  EXPECT_EQ(state(job), 0u);
  // Killed outright, it loses nothing either: the next start takes the job up again.
  start();
  ASSERT_TRUE(eventually([&] { return count_of(job, {3, 214}) == 2; }));
  children_.back().kill(SIGKILL);
  exit_of(children_.back());
  EXPECT_EQ(state(job), 0u);
  start();
  EXPECT_TRUE(eventually([&] { return count_of(job, {3, 214}) == 3; }));
}

}  // namespace
