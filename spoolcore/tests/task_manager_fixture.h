#pragma once
// An installation folder with a stand-in task manager (fake_jobwarden copied as
// "jobwarden"), the files it writes, and clean-up of every process started from it.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/identity/credentials.h"
#include "platform/identity/names.h"
#include "platform/ipc/message.h"
#include "platform/ipc/message_queue.h"
#include "platform/process/process_list.h"
#include "platform/process/spawn.h"
#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {

namespace fs = std::filesystem;

// One line of starts.log.
struct StartRecord {
  pid_t pid = 0;
  uid_t uid = 0;
  std::vector<std::string> arguments;
  fs::path working_dir;
};

// Waits up to ten seconds for the condition (a start or a message travels between processes).
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Long enough for a start that should not happen to have shown itself.
inline void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

inline std::optional<uid_t> nobody_uid() { return platform::identity::uid_of_user_name("nobody"); }

inline bool is_root() { return platform::identity::effective_uid() == 0; }

class TaskManagerTest : public SpoolcoreTest {
 protected:
  void SetUp() override {
    SpoolcoreTest::SetUp();
    install_ = root_ / "install";
    other_ = root_ / "other";
    for (const fs::path& folder : {install_, other_}) {
      fs::create_directory(folder);
      // A task manager started as another user writes its records here.
      fs::permissions(folder, fs::perms::all);
    }
    install_program("jobwarden");
    machine_key("").set_string("TargetDir", install_.string());
    // The state root's folder of runtime folders, open to every user as /run/user would be.
    fs::create_directory(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::all | fs::perms::sticky_bit);
  }

  void TearDown() override {
    stop_all();
    qsaSetTaskManImpersonation(nullptr);
    SpoolcoreTest::TearDown();
  }

  // A copy of the stand-in in the installation folder (or another one).
  fs::path install_program(const std::string& name, const fs::path& folder = {}) {
    const fs::path target = (folder.empty() ? install_ : folder) / name;
    fs::copy_file(FAKE_JOBWARDEN, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms(0755));
    return target;
  }

  // Starts a copy that only sleeps, as this user or as another.
  // It works in this test's state root unless `state_root` names another.
  pid_t start_idle(const fs::path& program, std::optional<uid_t> as_user = std::nullopt, fs::path state_root = {}) {
    platform::process::SpawnOptions options;
    options.argv = {program.string(), "--idle"};
    options.environment = {"PELLANOR_ROOT=" + (state_root.empty() ? root_ : state_root).string()};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && !as_user) options.environment.push_back(std::string("XDG_RUNTIME_DIR=") + runtime);
    if (as_user) {
      std::error_code ec;
      options.credentials = platform::identity::credentials_of_uid(*as_user, ec);
    }
    std::error_code ec;
    auto child = platform::process::spawn(options, ec);
    EXPECT_TRUE(child) << ec.message();
    if (!child) return 0;
    const pid_t pid = child->pid();
    idle_.push_back(std::move(*child));
    // Seen by the process list once it runs the program (not the forked test any more), and
    // settled once it has taken the lock.
    EXPECT_TRUE(eventually([&] {
      for (const auto& entry : platform::process::processes_of(program))
        if (entry.pid == pid) return fs::exists(program.parent_path() / ("idle-" + std::to_string(pid)));
      return false;
    }));
    return pid;
  }

  std::vector<StartRecord> starts() const {
    std::vector<StartRecord> records;
    std::ifstream in(install_ / "starts.log");
    std::string line;
    while (std::getline(in, line)) {
      if (line == "second") continue;
      std::istringstream fields(line);
      StartRecord record;
      std::size_t count = 0;
      fields >> record.pid >> record.uid >> count;
      record.arguments.resize(count);
      for (auto& argument : record.arguments) fields >> argument;
      std::string working_dir;
      fields >> working_dir;
      record.working_dir = working_dir;
      records.push_back(record);
    }
    return records;
  }

  std::vector<std::string> lines_of(const std::string& file) const {
    std::vector<std::string> lines;
    std::ifstream in(install_ / file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits for the first started task manager to have its queue and event.
  std::optional<StartRecord> wait_until_ready() {
    std::optional<StartRecord> first;
    eventually([&] {
      auto records = starts();
      if (records.empty() || !fs::exists(install_ / ("ready-" + std::to_string(records[0].pid)))) return false;
      first = records[0];
      return true;
    });
    return first;
  }

  // Ends every stand-in started from the two folders, and forgets their records.
  void stop_all() {
    for (auto& child : idle_) {
      // A stand-in that already ended needs no kill; its wait only reaps it.
      (void)child.kill(SIGKILL);
      std::error_code ec;
      (void)child.wait(ec);
    }
    idle_.clear();
    for (const fs::path& folder : {install_, other_}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        for (const auto& process : platform::process::processes_of(entry.path())) stop(process.pid, process.uid);
      }
    }
    for (const char* file : {"starts.log", "events.log", "messages.log", "no-event"}) fs::remove(install_ / file);
  }

  static void stop(pid_t pid, uid_t uid) {
    platform::ipc::post_thread_message(pid, platform::ipc::WM_QUIT, 0, 0, uid);
    if (!eventually([&] { return ::kill(pid, 0) != 0; })) ::kill(pid, SIGKILL);
  }

  fs::path install_;
  fs::path other_;
  std::vector<platform::process::Child> idle_;
};

}  // namespace spoolcore::testing
