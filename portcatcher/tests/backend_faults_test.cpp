// Faults and bad input, with the backend run as CUPS runs it: each ends with a clear ERROR
// line and the job held or finished, never a crash, a job in the wrong queue or a file left.

#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <thread>

#include "platform/identity/run_as.h"
#include "portcatcher/tests/backend_fixture.h"

namespace portcatcher::testing {
namespace {

constexpr int kDone = 0;
constexpr int kHold = 3;

using BackendFaultTest = BackendTest;

// The spool files of the test user's documents whose names begin with `name`.
std::vector<fs::path> spool_files_named(const std::string& name) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& folder : fs::directory_iterator("/tmp", ec)) {
    if (folder.path().filename().string().rfind("pellanor-job-", 0) != 0) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path(), ec))
      if (entry.path().filename().string().rfind(name, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

TEST_F(BackendFaultTest, AJobCancelledWhileItPrintsLeavesNothingBehind) {
  const std::string name = "Cancel" + std::to_string(::getpid() % 10000);
  Run run = start_backend(51, name + " me");
  const std::string part(100000, 'x');
  ASSERT_EQ(::write(run.input, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  for (int i = 0; i < 200 && spool_files_named(name).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(spool_files_named(name).size(), 1u);
  // CUPS cancels a job by ending its backend's process group.
  ASSERT_EQ(::kill(-run.child->pid(), SIGTERM), 0);
  auto [code, errors] = finish(run);
  EXPECT_EQ(code, kDone) << errors;
  EXPECT_TRUE(spool_files_named(name).empty());
  EXPECT_TRUE(jobs().empty());
}

// The user owns the work done in their name and may stop it: the backend ends it at once and
// holds the job, so that the printer goes on with other users' documents. The scheduler's
// SIGTERM ends the backend and its work at once, with nothing delivered.
TEST_F(BackendFaultTest, StoppedWorkIsEndedAndATerminationEndsBoth) {
  const std::string part(100000, 'x');
  for (const bool stop : {true, false}) {
    const std::string name = (stop ? "Stop" : "Term") + std::to_string(::getpid() % 10000);
    Run run = start_backend(stop ? 52 : 53, name + " me");
    ASSERT_EQ(::write(run.input, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    for (int i = 0; i < 200 && spool_files_named(name).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const pid_t child = child_of(run.child->pid());
    ASSERT_NE(child, 0);
    std::error_code ec;
    if (stop) {
      auto sent = platform::identity::run_as(
          *user_, [child] { return ::kill(child, SIGSTOP) == 0 ? 0 : 1; }, ec);
      ASSERT_EQ(sent.value_or(-1), 0) << ec.message();
    } else {
      ASSERT_EQ(::kill(run.child->pid(), SIGTERM), 0);  // the backend alone: it must end its work itself
    }
    EXPECT_TRUE(ends_within(run, std::chrono::seconds(5))) << (stop ? "stopped" : "terminated");
    auto [code, errors] = finish(run);
    EXPECT_EQ(code, stop ? kHold : kDone) << errors;
    if (stop) {
      EXPECT_NE(errors.find("was stopped: it was ended and the job is held"), std::string::npos) << errors;
    }
    EXPECT_TRUE(::kill(child, 0) != 0 && errno == ESRCH) << "the work still runs";
  }
  EXPECT_TRUE(jobs().empty());
}

TEST_F(BackendFaultTest, BadInputEndsWithAnErrorLineAndTheJobHeldOrFinished) {
  struct Case {
    std::string what;
    std::string title;
    std::string data;
    std::string description;
    int code;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"an empty document", "Empty", "", kPrinter, kDone, "ERROR: Pellanor: The document is empty"},
      {"a title of invalid UTF-8", "Caf\xE9", "data", kPrinter, kHold,
       "ERROR: Pellanor: The document's name is not valid"},
      {"a printer name of 300 characters", "Report", "data", std::string(300, 'P'), kHold,
       "ERROR: Pellanor: The printer's name is not valid"},
      {"a printer without a mapping", "Report", "data", "Other Printer", kHold,
       "ERROR: Pellanor: This port is not properly mapped"},
  };
  std::uint32_t job = 60;
  for (const auto& c : cases) {
    auto [code, errors] = run_backend(++job, c.title, c.data, c.description);
    EXPECT_EQ(code, c.code) << c.what << ": " << errors;
    EXPECT_NE(errors.find(c.line), std::string::npos) << c.what << ": " << errors;
  }
  EXPECT_TRUE(jobs().empty());
  EXPECT_TRUE(spool_files_named("Report").empty());
}

// A hive the user's process cannot read as a hive is named: mapping the printer again (what
// the unmapped printer's text asks for) would not help.
TEST_F(BackendFaultTest, AnUnreadableHiveIsNamedNotTakenForAMissingMapping) {
  const fs::path hive = root_ / "users" / (user_->sid() + ".hive");
  ASSERT_TRUE(fs::exists(hive));
  const fs::path away = root_ / "hive.away";
  fs::create_directory(away);
  for (const char* end : {"", "-wal", "-shm"})
    if (fs::exists(hive.string() + end)) fs::rename(hive.string() + end, away / (std::string("hive") + end));
  struct Fault {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Fault> faults = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0); }},
      {"a link", [&] { fs::create_symlink(away / "hive", hive); }},
      {"a folder", [&] { fs::create_directory(hive); }},
      {"garbage", [&] { std::ofstream(hive) << std::string(4096, 'g'); }},
  };
  std::uint32_t job = 100;
  for (const auto& fault : faults) {
    fault.make();
    ::lchown(hive.c_str(), user_->uid, user_->gid);
    auto [code, errors] = run_backend(++job, "Report", "data");
    EXPECT_EQ(code, kHold) << fault.what << ": " << errors;
    EXPECT_NE(errors.find("ERROR: Pellanor: Your Pellanor settings cannot be read: "), std::string::npos)
        << fault.what << ": " << errors;
    EXPECT_NE(errors.find(hive.string()), std::string::npos) << fault.what << ": " << errors;
    EXPECT_EQ(errors.find("not properly mapped"), std::string::npos) << fault.what << ": " << errors;
    fs::remove_all(hive);
  }
  for (const char* end : {"", "-wal", "-shm"})
    if (fs::exists(away / (std::string("hive") + end)))
      fs::rename(away / (std::string("hive") + end), hive.string() + end);
  EXPECT_TRUE(spool_files_named("Report").empty());
}

TEST_F(BackendFaultTest, ControlCharactersOfATitleBecomeBlanks) {
  auto [code, errors] = run_backend(70, "Line\none\ttwo\x1b[31m", "data");
  EXPECT_EQ(code, kDone) << errors;
  auto stored = jobs();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Line one two [31m");
}

TEST_F(BackendFaultTest, AnUnknownUserOrAWrongCallIsRefused) {
  Run run = start_backend(80, "Report", "no-such-user-t15");
  auto [code, errors] = finish(run);
  EXPECT_EQ(code, kHold);
  EXPECT_NE(errors.find("ERROR: Pellanor: The user \"no-such-user-t15\" is not known"), std::string::npos) << errors;

  platform::process::SpawnOptions options;
  options.program = cupsd_.folder() / "bin/backend/pellanor";
  options.argv = {"pellanor:/Pella", "x", "user"};
  options.stderr_fd = options.stdout_fd = platform::process::kNullStream;
  std::error_code ec;
  auto child = platform::process::spawn(options, ec);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->wait(ec)->code, 1);  // CUPS_BACKEND_FAILED
}

}  // namespace
}  // namespace portcatcher::testing
