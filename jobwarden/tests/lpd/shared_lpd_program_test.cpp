// Two users of one machine print to one BSD lpd that keeps every job (printing stopped): each
// user's task manager counts its own job numbers, so both send the same file names, and the
// server refuses a job whose names it holds already. Every job of both users is printed.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobwarden/tests/library_setup.h"
#include "jobwarden/tests/lpd/private_lpd.h"
#include "platform/identity/credentials.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "testing/state_root.h"

namespace jobwarden::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// One user of the machine: a state root of their own, with the program installed, one queue
// whose destination is the server, and their jobs. Every call acts in this user's root.
class User {
 public:
  User(const fs::path& root, std::uint16_t port) : root_(root) {
    fs::create_directories(root_);
    enter();
    install_ = make_install(root_);
    fs::copy_file(JOBWARDEN_PROGRAM, install_ / "jobwarden");
    store_lpd_queue(port);
  }
  ~User() {
    if (program_) {
      (void)program_->kill(SIGKILL);
      std::error_code ec;
      (void)program_->wait(ec);
    }
  }

  // Adds a job as a submission leaves it, the task manager not told.
  void add_job(const std::string& text) {
    enter();
    const std::uint32_t id = 0x100 + static_cast<std::uint32_t>(jobs_.size());
    const fs::path file = install_ / "Spool" / ("KQP" + std::to_string(id));
    std::ofstream(file) << text;
    reg::RegKey job = product_key(reg::RootKey::CurrentUser, "Jobs\\" + hex8(id));
    write_submitted_job(job, "doc" + std::to_string(id), file.string());
    jobs_.push_back(id);
  }
  // Starts the task manager once the last one has ended (it ends when idle).
  void start() {
    ASSERT_TRUE(eventually([&] { return ended(); }, 30s));
    enter();
    std::error_code ec;
    platform::process::SpawnOptions options;
    options.argv = {(install_ / "jobwarden").string()};
    options.environment = platform::identity::current_credentials(ec)->environment;
    options.working_dir = install_;
    auto child = platform::process::spawn(options, ec);
    ASSERT_TRUE(child) << ec.message();
    program_.emplace(std::move(*child));
  }
  bool ended() {
    if (!program_) return true;
    std::error_code ec;
    if (!program_->try_wait(ec)) return false;
    program_.reset();
    return true;
  }
  // The jobs not printed (yet), with their states.
  std::vector<std::string> not_printed() {
    enter();
    std::vector<std::string> out;
    for (std::uint32_t id : jobs_) {
      std::uint32_t state = 0xFFFF;
      reg::RegKey job;
      if (reg::open_key(reg::RootKey::CurrentUser, "Software\\Corvane\\Pellanor\\Jobs\\" + hex8(id), reg::Access::Read,
                        job) == reg::Status::Ok)
        (void)job.get_dword("CompletionStatus", state);
      if ((state & QSA_JOB_STATE_MASK) != QSA_JOB_PRINTED) out.push_back(hex8(id) + ":" + std::to_string(state));
    }
    return out;
  }

 private:
  void enter() const { ::setenv("PELLANOR_ROOT", root_.c_str(), 1); }

  fs::path root_;
  fs::path install_;
  std::vector<std::uint32_t> jobs_;
  std::optional<platform::process::Child> program_;
};

TEST(SharedLpdServer, TwoUsersOfOneMachineGetEveryJobPrintedOnAServerThatKeepsThem) {
  PrivateLpd lpd;
  ASSERT_TRUE(lpd.ok());
  platform::testing::ScopedStateRoot machine("two-users");
  User alice(machine.path() / "alice", lpd.port());
  User bob(machine.path() / "bob", lpd.port());
  // Ten jobs each, both task managers at once.
  for (int i = 0; i < 10; ++i) {
    alice.add_job("%!PS alice " + std::to_string(i) + "\n");
    bob.add_job("%!PS bob " + std::to_string(i) + "\n");
  }
  alice.start();
  bob.start();
  ASSERT_TRUE(eventually([&] { return alice.not_printed().empty() && bob.not_printed().empty(); }, 120s))
      << ::testing::PrintToString(alice.not_printed()) << ::testing::PrintToString(bob.not_printed());
  // Then one job at a time, each user in turn.
  for (int turn = 0; turn < 10; ++turn) {
    User& user = turn % 2 == 0 ? alice : bob;
    user.add_job("%!PS turn " + std::to_string(turn) + "\n");
    user.start();
    ASSERT_TRUE(eventually([&] { return user.not_printed().empty(); }, 60s))
        << turn << ": " << ::testing::PrintToString(user.not_printed());
  }
  EXPECT_TRUE(eventually([&] { return alice.ended() && bob.ended(); }, 30s));
  EXPECT_EQ(lpd.files("cfA").size(), 30u);
  EXPECT_EQ(lpd.files("dfA").size(), 30u);
}

}  // namespace
}  // namespace jobwarden::testing
