// The real jobwarden program, started as a process on a private state root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "common/status_messages.h"
#include "jobwarden/tests/library_reads.h"
#include "jobwarden/tests/lpd/lpd_peer.h"
#include "jobwarden/tests/program_fixture.h"
#include "platform/files/unique_fd.h"
#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "platform/ipc/named_event.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

namespace {

using namespace jobwarden::testing;
namespace fs = std::filesystem;
namespace msg = pellanor::common::msg;
namespace reg = platform::registry;
using namespace std::chrono_literals;

TEST_F(ProgramTest, StartedForANewJobItTakesItUpAndEndsWhenIdle) {
  LpdPeer peer;
  key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_string("Address", "127.0.0.1");
  reg::RegKey destination = key(reg::RootKey::CurrentUser, "Destinations\\00000001");
  destination.set_dword("Port", peer.port());
  destination.set_string("NameValuePairs", "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  const std::uint32_t job = submit();  // the library starts the task manager
  ASSERT_TRUE(eventually([&] { return state(job) == 3; }));
  EXPECT_EQ(count_of(job, {P, 0}), 1);
  EXPECT_EQ(count_of(job, {D, msg::kScheduled}), 1);
  EXPECT_EQ(count_of(job, {I, msg::kCompletedSuccessfully}), 1);
  EXPECT_EQ(peer.jobs().size(), 1u);
  EXPECT_TRUE(eventually([] { return !running(); }, 10s));
}

// A queue with a transformation: the spooler subprocess runs first, and its answer decides.
TEST_F(ProgramTest, TheSpoolerSubprocessAnswerDecidesHowTheJobGoesOn) {
  struct Case {
    const char* plan;  // nullptr: no subprocess is installed
    std::uint32_t final_state;
    std::uint32_t warning_or_end;  // an entry the history must hold
  };
  const Case cases[] = {
      {"answer 0", 3, msg::kCompletedSuccessfully},   {"answer 257", 4, msg::kDataFileEmpty},
      {"answer 65536", 4, msg::kAbnormalTermination},  // low 16 bits 0 but not 0: a failure, never success
      {"exit", 4, msg::kAbnormalTermination},          // ended without answering
      {nullptr, 4, msg::kAbnormalTermination},         // cannot be started
  };
  LpdPeer peer;
  key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_string("Address", "127.0.0.1");
  reg::RegKey destination = key(reg::RootKey::CurrentUser, "Destinations\\00000001");
  destination.set_dword("Port", peer.port());
  destination.set_string("NameValuePairs", "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  key(reg::RootKey::CurrentUser, "Queues\\00000064").set_string("Transformations", "00000001");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan ? c.plan : "no subprocess");
    fs::remove(install_ / "subspool");
    if (c.plan) {
      fs::copy_file(FAKE_SUBSPOOL, install_ / "subspool");
      std::ofstream(install_ / "subspool.plan") << c.plan << "\n";
    }
    const std::size_t delivered = peer.jobs().size();
    const std::uint32_t job = submit();
    ASSERT_TRUE(eventually([&] { return state(job) == c.final_state; }));
    // Entries that follow the final state (such as "Completed successfully") are all stored
    // once the program has ended.
    ASSERT_TRUE(eventually([] { return !running(); }, 10s));
    EXPECT_EQ(count_of(job, {D, msg::kPreProcessing}), 1);
    EXPECT_GE(count_of(job, {1, c.warning_or_end}) + count_of(job, {2, c.warning_or_end}), 1);
    EXPECT_EQ(peer.jobs().size(), delivered + (c.final_state == 3 ? 1 : 0));
    if (c.plan && std::string(c.plan) == "answer 0") {
      std::ifstream env(install_ / "subspool.env");
      const std::string text((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("qsatmJobHandle=" + std::to_string(job) + "\n"), std::string::npos) << text;
      EXPECT_NE(text.find("qsatmDestName=127.0.0.1\n"), std::string::npos) << text;
      EXPECT_NE(text.find("qsatmDestProto=1\n"), std::string::npos) << text;
      EXPECT_NE(text.find("qsatmDestPort=" + std::to_string(peer.port()) + "\n"), std::string::npos) << text;
      EXPECT_TRUE(fs::exists(install_ / "subspool.quit"));  // told to end once it answered
    }
  }
}

// Killed at random moments while 200 jobs go out and started again: every job ends Printed,
// none is lost, and one is delivered twice only when the kill fell between the server's last
// acknowledgement and the status write. The program sends nothing more before a delivery is
// stored, so each kill costs at most one duplicate.
TEST_F(ProgramTest, KilledAtRandomMomentsItLosesNoJob) {
  constexpr int kJobs = 200;
  LpdPeer peer(PeerScript{.close_after_last = true});
  key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_string("Address", "127.0.0.1");
  reg::RegKey destination = key(reg::RootKey::CurrentUser, "Destinations\\00000001");
  destination.set_dword("Port", peer.port());
  destination.set_string("NameValuePairs", "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  fs::rename(install_ / "jobwarden", install_ / "jobwarden.away");  // nothing takes them up yet
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < kJobs; ++i) {
    std::ofstream(root_->path() / "doc.ps") << "%!PS job " << i << "\n";
    std::set<std::uint32_t> before = this->jobs();
    ASSERT_EQ(qsaAddJobEx((root_->path() / "doc.ps").c_str(), 100, "doc.ps"), ResultCode::Success);
    for (std::uint32_t id : this->jobs())
      if (!before.contains(id)) jobs.push_back(id);
  }
  fs::rename(install_ / "jobwarden.away", install_ / "jobwarden");
  std::mt19937 random(20261214);
  int kills = 0;
  const auto all_printed = [&] {
    for (std::uint32_t job : jobs)
      if (state(job) != 3) return false;
    return true;
  };
  // Each start is killed once it has delivered a few jobs, within moments of an
  // acknowledgement: then deliveries follow each other and their records are under way, so a
  // program that went on before a delivery was stored would owe more than one job per kill.
  constexpr int kKillsAtMost = 30;
  constexpr int kDeliveredBeforeKill = 4;
  // Thirty starts take a minute or two with the sanitizers; the limit leaves room for a machine
  // loaded by other builds, where a start with the sanitizers took ten seconds.
  const auto deadline = std::chrono::steady_clock::now() + 480s;
  while (!all_printed() && std::chrono::steady_clock::now() < deadline) {
    const int delivered = peer.completed();
    platform::process::Child& child = start();
    std::error_code ec;
    const auto delivering_by = std::chrono::steady_clock::now() + 20s;
    while (peer.completed() < delivered + kDeliveredBeforeKill && !child.try_wait(ec) &&
           std::chrono::steady_clock::now() < delivering_by)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
    if (kills < kKillsAtMost && !child.try_wait(ec) && !child.kill(SIGKILL)) ++kills;
    exit_of(child);
  }
  ASSERT_TRUE(all_printed());
  std::map<std::string, int> deliveries;
  for (const ReceivedJob& got : peer.jobs())
    if (got.complete) ++deliveries[got.data];
  int duplicates = 0;
  for (int i = 0; i < kJobs; ++i) {
    const int n = deliveries["%!PS job " + std::to_string(i) + "\n"];
    EXPECT_GE(n, 1) << "job " << i << " was never delivered";
    duplicates += n > 1 ? n - 1 : 0;
  }
  // At most one delivery can be unrecorded per kill.
  EXPECT_LE(duplicates, kills);
  RecordProperty("kills", kills);
  RecordProperty("duplicates", duplicates);
  std::printf("kills %d, duplicates %d\n", kills, duplicates);
}

TEST_F(ProgramTest, ASecondInstanceEndsAtOnceWhileTheFirstGoesOn) {
  submit_waiting_job();  // keeps the first one busy
  platform::process::Child& first = start();
  // Its wake-up event exists once it holds the single-instance lock.
  ASSERT_TRUE(eventually(event_exists));
  platform::process::Child& second = start();
  const auto second_exit = exit_of(second);
  ASSERT_TRUE(second_exit);
  EXPECT_EQ(second_exit->code, 0);
  std::error_code ec;
  EXPECT_FALSE(first.try_wait(ec));
  ASSERT_FALSE(first.kill(SIGTERM));
  const auto first_exit = exit_of(first);
  ASSERT_TRUE(first_exit);
  EXPECT_EQ(*first_exit, (platform::process::ExitStatus{0, 0}));
}

TEST_F(ProgramTest, AStartForAnotherUserEndsAtOnce) {
  const uid_t other = platform::identity::effective_uid() == 65534 ? 65533 : 65534;
  platform::process::Child& child = start({"{" + platform::identity::sid_of_uid(other) + "}"});
  const auto status = exit_of(child);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (platform::process::ExitStatus{1, 0}));
  // Its own SID, as the library passes it, is taken.
  platform::process::Child& own =
      start({"{" + platform::identity::sid_of_uid(platform::identity::effective_uid()) + "}"});
  EXPECT_TRUE(eventually(event_exists));
  EXPECT_EQ(exit_of(own)->code, 0);
}

TEST_F(ProgramTest, AnExitRequestOrAKillLeavesTheJobPending) {
  const std::uint32_t job = submit_waiting_job();
  start();
  ASSERT_TRUE(eventually([&] { return count_of(job, {D, msg::kScheduled}) == 1; }));
  std::uint32_t pid = 0;
  ASSERT_EQ(qsaIsTMRunning(&pid), 1);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(eventually([] { return !running(); }));
  EXPECT_EQ(count_of(job, {I, msg::kPendingAtShutdown}), 1);  // pending at shutdown
  EXPECT_EQ(state(job), 0u);
  // Killed outright, it loses nothing either: the next start takes the job up again.
  start();
  ASSERT_TRUE(eventually([&] { return count_of(job, {D, msg::kScheduled}) == 2; }));
  EXPECT_FALSE(children_.back().kill(SIGKILL));
  exit_of(children_.back());
  EXPECT_EQ(state(job), 0u);
  start();
  EXPECT_TRUE(eventually([&] { return count_of(job, {D, msg::kScheduled}) == 3; }));
}

// Another local user makes the folders in the shared "run" folder under which the user's
// runtime endpoints could once be guessed: the task manager sets up all the same and prints.
TEST_F(ProgramTest, AnotherUsersFoldersInTheRunFolderDoNotStopTheTaskManager) {
  auto other = platform::testing::ensure_test_account("pellanor-t27a");
  ASSERT_TRUE(other) << "cannot make the test account pellanor-t27a";
  LpdPeer peer;
  key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_string("Address", "127.0.0.1");
  reg::RegKey destination = key(reg::RootKey::CurrentUser, "Destinations\\00000001");
  destination.set_dword("Port", peer.port());
  destination.set_string("NameValuePairs", "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  const fs::path run = root_->path() / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::all | fs::perms::sticky_bit);  // as the set-up leaves it
  const std::string uid = std::to_string(platform::identity::effective_uid());
  for (const std::string& guess : {uid, "pellanor-" + uid}) {
    fs::create_directory(run / guess);
    ASSERT_EQ(::chown((run / guess).c_str(), other->uid, other->gid), 0);  // made by the other user
  }
  const std::uint32_t job = submit();  // the library starts the task manager
  ASSERT_TRUE(eventually([&] { return state(job) == 3; }));
  EXPECT_EQ(peer.jobs().size(), 1u);
}

// Where it cannot set itself up (here the shared "run" folder is another user's), the task
// manager says why on stderr and in the history of the job it leaves waiting, and ends non-zero.
TEST_F(ProgramTest, ATaskManagerThatCannotSetItselfUpSaysWhyAndEndsNonZero) {
  auto other = platform::testing::ensure_test_account("pellanor-t27a");
  ASSERT_TRUE(other) << "cannot make the test account pellanor-t27a";
  const std::uint32_t job = submit_waiting_job();
  const std::uint32_t state_before = state(job);
  const fs::path run = root_->path() / "run";
  fs::remove_all(run);
  fs::create_directory(run);
  fs::permissions(run, fs::perms::all | fs::perms::sticky_bit);
  ASSERT_EQ(::chown(run.c_str(), other->uid, other->gid), 0);

  const fs::path errors = root_->path() / "stderr";
  {
    platform::files::UniqueFd err(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    platform::process::Child& child = start({}, {}, err.get());
    const auto status = exit_of(child);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (platform::process::ExitStatus{1, 0}));
  }
  std::ifstream in(errors);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(said.starts_with(
      "jobwarden: The task manager cannot start: its runtime folder cannot be used (Permission denied)\n"))
      << said;
  EXPECT_EQ(count_of(job, {W, msg::kTaskManagerCannotStart}), 1);
  EXPECT_EQ(state(job) & 0xFFFu, state_before & 0xFFFu);  // still waiting

  fs::remove_all(run);  // mended: the next start takes the job up
  start();
  EXPECT_TRUE(eventually([&] { return count_of(job, {D, msg::kScheduled}) == 1; }));
}

// The task manager and the other processes of its user meet in one runtime folder whatever
// their environments say: a cancel reaches it.
TEST_F(ProgramTest, EveryProcessOfTheUserReachesTheTaskManagerWhateverItsEnvironment) {
  const std::uint32_t job = submit_waiting_job();
  for (const char* base : {"xdg-task-manager", "xdg-caller"}) {
    fs::create_directory(root_->path() / base);
    fs::permissions(root_->path() / base, fs::perms::owner_all);
  }
  start({}, {"XDG_RUNTIME_DIR=" + (root_->path() / "xdg-task-manager").string()});
  ASSERT_TRUE(eventually([&] { return count_of(job, {D, msg::kScheduled}) == 1; }));
  const char* had = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved = had ? std::optional<std::string>(had) : std::nullopt;
  for (bool with_base : {true, false}) {
    if (with_base)
      ::setenv("XDG_RUNTIME_DIR", (root_->path() / "xdg-caller").c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(event_exists()) << (with_base ? "another runtime base" : "no runtime base");
  }
  ASSERT_EQ(qsaCancelJob(job), ResultCode::Success);
  EXPECT_TRUE(eventually([&] { return count_of(job, {I, msg::kQueuedCanceled}) == 1; }));  // "Queued Canceled"
  EXPECT_EQ(state(job) & 0xFFFu, 6u);
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(fs::is_empty(root_->path() / "xdg-task-manager"));
}

// A server's or printer's text in a job's history never reaches the terminal as control
// bytes: pellanor-history prints each entry as one line of plain characters.
TEST_F(ProgramTest, TheHistoryProgramPrintsNoControlByte) {
  const std::uint32_t job = submit_waiting_job();
  ASSERT_EQ(qsaSetJobStatus(job, 11, StatusCategory::Warning, msg::kNegativeAcknowledgement,
                            "\x1b]0;owned\x07\x1b[31mred\rline\nnext\x7f"),
            ResultCode::Success);
  // Not UTF-8: to an 8-bit terminal the raw byte 0x9B is a CSI.
  ASSERT_EQ(qsaSetJobStatus(job, 11, StatusCategory::Warning, msg::kNegativeAcknowledgement,
                            "\x9b"
                            "2J8-bit \xe9"),
            ResultCode::Success);
  std::string output;
  const std::string command = std::string(HISTORY_PROGRAM) + " " + std::to_string(job);
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  EXPECT_NE(output.find("Negative protocol acknowledgement  ]0;owned  [31mred line next "), std::string::npos)
      << output;
  EXPECT_NE(output.find("Negative protocol acknowledgement  2J8-bit \xe9"), std::string::npos) << output;
  for (unsigned char c : output)
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f && (c < 0x80 || c > 0x9f))) << static_cast<int>(c);
}

}  // namespace
