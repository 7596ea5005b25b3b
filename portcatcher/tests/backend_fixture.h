#pragma once
// The backend under a private cupsd: an installation staged in /tmp where the test user can
// reach it (the monitor and Spoolcore in the installation folder, the spool folder open for
// submissions), the backend in the scheduler's backend folder, and the printer "Office Printer"
// on our port with the policy that checks the printing user.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "platform/spooler/cups_spooler.h"
#include "portcatcher/tests/printing_user_fixture.h"
#include "testing/private_cupsd.h"

namespace portcatcher::testing {

namespace fs = std::filesystem;
namespace reg = platform::registry;

class BackendTest : public PrintingUserTest {
 protected:
  void SetUp() override {
    open_test_account();
    if (HasFatalFailure()) return;
    // The state root also holds the files the test user prints.
    open_state_root("pellanor-backend");
    if (HasFatalFailure()) return;
    root_ = state_root_->path();
    install_ = root_ / "install";
    install_into(root_);
    for (const char* library : {"libportcatcher.so", "libspoolcore.so"})
      fs::copy_file(fs::path(PELLANOR_BIN_DIR) / library, install_ / library);

    std::string error;
    ASSERT_TRUE(cupsd_.start({{"pellanor", fs::path(PELLANOR_BIN_DIR) / "pellanor"}},
                             {"PELLANOR_ROOT=" + root_.string()}, error))
        << error;
    ::setenv("CUPS_SERVER", cupsd_.socket().c_str(), 1);
    auto added = cupsd_.client({"lpadmin", "-p", "office", "-E", "-v", "pellanor:/Pella", "-D", kPrinter, "-o",
                                "printer-op-policy=pellanor", "-o", "printer-error-policy=abort-job"});
    ASSERT_EQ(added.code, 0) << added.output;
  }

  void TearDown() override {
    cupsd_.stop();
    ::unsetenv("CUPS_SERVER");
    state_root_.reset();
  }

  static reg::RegKey machine_key() { return testing::machine_key("Software\\Corvane\\Pellanor"); }

  // A file the test user may read.
  fs::path document(const std::string& name, const std::string& data) const {
    const fs::path file = root_ / name;
    std::ofstream(file, std::ios::binary) << data;
    ::chmod(file.c_str(), 0644);
    return file;
  }

  // Prints with lp (and its options), as the test user unless told; the CUPS job id, 0 when lp
  // failed.
  std::uint32_t lp(const fs::path& file, const std::string& title, bool as_root = false,
                   const std::vector<std::string>& options = {}) {
    std::vector<std::string> command = {"lp", "-d", "office", "-t", title};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(file.string());
    auto printed = cupsd_.client(command, as_root ? std::nullopt : user_);
    last_lp_ = printed.output;
    if (printed.code != 0) return 0;
    const auto dash = printed.output.find("office-");
    return dash == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(printed.output.substr(dash + 7)));
  }

  // Runs a client command that submits a job (lp to any destination) as `as`: the CUPS job id,
  // 0 when it failed.
  std::uint32_t submit(const std::vector<std::string>& command,
                       const std::optional<platform::identity::Credentials>& as) {
    auto printed = cupsd_.client(command, as);
    last_lp_ = printed.output;
    const auto said = printed.output.find("request id is ");
    if (printed.code != 0 || said == std::string::npos) return 0;
    const auto dash = printed.output.rfind('-', printed.output.find(" (", said));
    return dash == std::string::npos || dash < said
               ? 0
               : static_cast<std::uint32_t>(std::stoul(printed.output.substr(dash + 1)));
  }

  // The job once CUPS is done with it (finished or held); nothing after 30 seconds.
  std::optional<platform::spooler::JobInfo> settled(std::uint32_t id) {
    platform::spooler::CupsSpooler spooler;
    for (int i = 0; i < 600; ++i) {
      std::error_code ec;
      auto job = spooler.job(id, ec);
      if (job && (job->finished || job->held)) return job;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

  // The one Pellanor job that a printed document became; nothing (and a failure) when the print
  // job was held or did not end, or there is not exactly one job.
  std::optional<StoredJob> only_job_of(std::uint32_t id) {
    auto job = settled(id);
    if (!job || job->held) {
      ADD_FAILURE() << "the print job " << id << " was held or did not end\n" << cupsd_.log_tail();
      return std::nullopt;
    }
    auto stored = jobs();
    if (stored.size() != 1) {
      ADD_FAILURE() << stored.size() << " jobs instead of one\n" << cupsd_.log_tail();
      return std::nullopt;
    }
    return stored[0];
  }

  // The backend run by hand as CUPS would run it (as root, in a process group of its own, with
  // the document on standard input), for what a scheduler cannot be made to do on cue.
  struct Run {
    std::optional<platform::process::Child> child;
    int input = -1;   // the write end of its standard input
    int errors = -1;  // the read end of its standard error
  };
  Run start_backend(std::uint32_t job_id, const std::string& title, const std::string& user = "pellanor-t15a",
                    const std::string& description = kPrinter) const {
    int in[2], err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    platform::process::SpawnOptions options;
    options.program = cupsd_.folder() / "bin/backend/pellanor";
    options.argv = {"pellanor:/Pella", std::to_string(job_id), user, title, "1", ""};
    options.environment = {"PRINTER=office", "PRINTER_INFO=" + description, "DEVICE_URI=pellanor:/Pella",
                           "PELLANOR_ROOT=" + root_.string(), "PATH=/usr/bin:/bin",
                           // The user the scheduler authenticated when it took the job.
                           "AUTH_USERNAME=" + user, cupsd_.server_variable()};
    options.detached = true;  // its own process group, as CUPS gives it
    options.stdin_fd = in[0];
    options.stderr_fd = err[1];
    options.stdout_fd = platform::process::kNullStream;
    std::error_code ec;
    Run run;
    run.child = platform::process::spawn(options, ec);
    EXPECT_TRUE(run.child) << ec.message();
    ::close(in[0]);
    ::close(err[1]);
    run.input = in[1];
    run.errors = err[0];
    return run;
  }

  // Closes its input, waits for its end: the exit code and what it wrote on standard error.
  static std::pair<int, std::string> finish(Run& run) {
    if (run.input >= 0) ::close(run.input);
    std::string errors;
    char buffer[4096];
    for (ssize_t n; (n = ::read(run.errors, buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
    ::close(run.errors);
    std::error_code ec;
    auto status = run.child->wait(ec);
    return {status && status->exited() ? status->code : -1, errors};
  }

  std::pair<int, std::string> run_backend(std::uint32_t job_id, const std::string& title, const std::string& data,
                                          const std::string& description = kPrinter) const {
    Run run = start_backend(job_id, title, "pellanor-t15a", description);
    if (!data.empty()) {
      EXPECT_EQ(::write(run.input, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    }
    return finish(run);
  }

  // Makes the scheduler read its configuration again (SIGHUP) and waits until it answers.
  bool reread_configuration() {
    const std::string conf = (cupsd_.folder() / "conf/cupsd.conf").string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      std::ifstream in(entry.path() / "cmdline");
      std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (cmdline.rfind(platform::testing::kCupsd, 0) != 0 || cmdline.find(conf) == std::string::npos) continue;
      ::kill(static_cast<pid_t>(std::stol(entry.path().filename().string())), SIGHUP);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        if (cupsd_.client({"lpstat", "-r"}).output.find("is running") != std::string::npos) return true;
    }
    return false;
  }

  // True once the backend run by hand ended, within `limit`.
  static bool ends_within(Run& run, std::chrono::milliseconds limit) {
    for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      std::error_code ec;
      if (run.child->try_wait(ec)) return true;
    }
    return false;
  }

  // The backend's child (the work in the user's name): the process whose parent is the
  // backend; 0 while there is none.
  static pid_t child_of(pid_t backend) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
      std::istringstream fields(line.substr(line.rfind(')') + 2));
      char state = 0;
      pid_t ppid = 0;
      if (fields >> state >> ppid && ppid == backend)
        return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return 0;
  }

  bool log_has(const std::string& text) const { return cupsd_.log().find(text) != std::string::npos; }

  fs::path root_, install_;
  platform::testing::PrivateCupsd cupsd_;
  std::string last_lp_;
};

// With a second real user, Bob, who maps the printer to a queue too: a document that reached
// the wrong user would land there.
class TwoUserBackendTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    bob_ = platform::testing::test_account_credentials("pellanor-t25b", error);
    ASSERT_TRUE(bob_) << error;
    UserRegistry(bob_->sid()).add_queue(kQueue);
    UserRegistry(bob_->sid()).map_printer(kPrinter, kQueue);
  }

  std::vector<StoredJob> bobs_jobs() const { return UserRegistry(bob_->sid()).jobs(); }

  std::optional<platform::identity::Credentials> bob_;
};

}  // namespace portcatcher::testing
