// Finding, starting, waking and addressing the task manager, with a stand-in program copied
// into a private installation folder.

#include <memory>

#include "platform/identity/sid.h"
#include "platform/ipc/registered_message.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/task_manager/task_manager_control.h"
#include "spoolcore/tests/task_manager_fixture.h"
#include "testing/user_hive.h"

namespace spoolcore::testing {
namespace {

// This process works in another folder while it lives.
class WorkingFolder {
 public:
  // Changes the process-wide current folder for the object's lifetime and restores it on
  // destruction. The tests use it so that a relative TargetDir would resolve inside root_.
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

struct DetectCase {
  const char* name;
  const char* program;  // file name of the running look-alike
  bool in_other_folder;
  bool as_nobody;           // root only
  const char* tm_exe_name;  // TMExeName, or none
  const char* image_name;   // qsaEnumProcs with this name; none: qsaIsTMRunning
  bool identity_nobody;     // the library works for nobody (root only)
  bool found;
};

// TMExeName lengths on either side of the limit the cases expect: 49 characters are honoured,
// while 50 fall back to the default name, so the copy named by it is not found.
const std::string k49(49, 'x');
const std::string k50(50, 'y');

TEST_F(TaskManagerTest, ProcessesAreRecognisedByExactPathAndUser) {
  const DetectCase cases[] = {
      {"the task manager", "jobwarden", false, false, nullptr, nullptr, false, true},
      {"a look-alike name", "xjobwarden", false, false, nullptr, nullptr, false, false},
      {"the look-alike by its own name", "xjobwarden", false, false, nullptr, "xjobwarden", false, true},
      {"the same name in another folder", "jobwarden", true, false, nullptr, nullptr, false, false},
      {"TMExeName names it", "xjobwarden", false, false, "xjobwarden", nullptr, false, true},
      {"TMExeName with a path is not followed", "jobwarden", true, false, "../other/jobwarden", nullptr, false, false},
      {"TMExeName with a path falls back", "jobwarden", false, false, "../other/jobwarden", nullptr, false, true},
      {"TMExeName of 49 characters", k49.c_str(), false, false, k49.c_str(), nullptr, false, true},
      {"TMExeName of 50 characters falls back", k50.c_str(), false, false, k50.c_str(), nullptr, false, false},
      {"empty TMExeName falls back", "jobwarden", false, false, "", nullptr, false, true},
      {"the management program", "deskpane", false, false, nullptr, "deskpane", false, true},
      {"the management program elsewhere", "deskpane", true, false, nullptr, "deskpane", false, false},
      {"an image name with a path", "jobwarden", true, false, nullptr, "../other/jobwarden", false, false},
      {"a case-changed image name", "deskpane", false, false, nullptr, "Deskpane", false, false},
      {"another user's task manager", "jobwarden", false, true, nullptr, nullptr, false, false},
      {"the task manager of the identity's user", "jobwarden", false, true, nullptr, nullptr, true, true},
      {"the identity's user is not this process's", "jobwarden", false, false, nullptr, nullptr, true, false},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases that involve another user run only as root and only where a "nobody" account exists.
    if ((c.as_nobody || c.identity_nobody) && (!is_root() || !nobody_uid())) continue;
    const fs::path program = install_program(c.program, c.in_other_folder ? other_ : install_);
    reg::RegKey product = user_key("");
    if (c.tm_exe_name) product.set_string("TMExeName", c.tm_exe_name);
    // A process of nobody records its runtime folder, where it holds its lock, in its hive.
    if (c.as_nobody) {
      ASSERT_TRUE(platform::testing::make_user_hive(*nobody_uid()));
    }
    // start_idle returns only once the process is listed under this program and has written its
    // idle file, so the lookup below cannot run ahead of it.
    const pid_t pid = start_idle(program, c.as_nobody ? nobody_uid() : std::nullopt);
    if (c.identity_nobody) qsaSetUserSid(platform::identity::sid_of_uid(*nobody_uid()).c_str());

    // The sentinel shows that the pid output is left untouched when nothing is found; a found
    // process gives 1 and its pid.
    uint32_t found_pid = 0xDEADBEEF;
    const int32_t result = c.image_name ? qsaEnumProcs(&found_pid, c.image_name) : qsaIsTMRunning(&found_pid);
    EXPECT_EQ(result, c.found ? 1 : 0);
    EXPECT_EQ(found_pid, c.found ? static_cast<uint32_t>(pid) : 0xDEADBEEF);

    // Each case is undone in full: the identity, TMExeName, every started process and the copy. A
    // fresh "jobwarden" then goes back into the installation folder, so every case begins with the
    // same folder contents.
    qsaSetUserSid(nullptr);
    product.delete_value("TMExeName");
    stop_all();
    fs::remove(program);
    install_program("jobwarden");
  }
}

// Another state root's task manager of the same user and program is never the library's: it
// is not found, not posted to, and the library's own one is started beside it.
TEST_F(TaskManagerTest, OnlyTheTaskManagerOfThisStateRootIsAddressed) {
  // The second root gets its own runtime folder, open to all and sticky, like the one SetUp makes.
  const fs::path other_root = root_ / "second-root";
  fs::create_directories(other_root / "run");
  fs::permissions(other_root / "run", fs::perms::all | fs::perms::sticky_bit);
  // Same program, same folder, same user; only PELLANOR_ROOT differs.
  const pid_t stranger = start_idle(install_ / "jobwarden", std::nullopt, other_root);
  ASSERT_NE(stranger, 0);
  uint32_t pid = 0;
  EXPECT_EQ(qsaIsTMRunning(&pid), 0);
  // With only the other root's process running, the post has no receiver here.
  EXPECT_FALSE(post_to_task_manager(1031, 0));

  EXPECT_EQ(qsaStartupTM(), ResultCode::Success);
  auto own = wait_until_ready();
  ASSERT_TRUE(own);
  ASSERT_EQ(qsaIsTMRunning(&pid), 1);
  EXPECT_EQ(static_cast<pid_t>(pid), own->pid);
  EXPECT_TRUE(post_to_task_manager(1031, 0));
  // Exactly one logged message shows the post reached the library's own instance and not the other
  // root's one.
  EXPECT_TRUE(eventually([&] { return lines_of("messages.log").size() == 1; }));
}

// The absolute TargetDir is confirmed to work first. Then, with the working folder at root_, where
// "install" and "./install" would name the same folder, relative and empty values still find
// nothing.
TEST_F(TaskManagerTest, NothingIsFoundWithoutAnAbsoluteInstallationFolder) {
  start_idle(install_ / "jobwarden");
  uint32_t pid = 0;
  ASSERT_EQ(qsaIsTMRunning(&pid), 1);
  const WorkingFolder here(root_);
  for (const char* target : {"", "install", "./install"}) {
    machine_key("").set_string("TargetDir", target);
    EXPECT_EQ(qsaIsTMRunning(&pid), 0) << target;
    EXPECT_EQ(qsaEnumProcs(&pid, "jobwarden"), 0) << target;
  }
}

TEST_F(TaskManagerTest, StartupStartsNothingWhileTheTaskManagerRuns) {
  EXPECT_EQ(qsaStartupTM(), ResultCode::Success);
  auto first = wait_until_ready();
  ASSERT_TRUE(first);
  uint32_t pid = 0;
  ASSERT_EQ(qsaIsTMRunning(&pid), 1);
  EXPECT_EQ(static_cast<pid_t>(pid), first->pid);

  // A second start while one runs must start nothing; settle gives a wrongly started instance time
  // to show.
  EXPECT_EQ(qsaStartupTM(), ResultCode::Success);
  settle();
  EXPECT_EQ(starts().size(), 1u);
  // starts() skips "second" lines, so the raw line count also catches an instance that only logged
  // that marker.
  EXPECT_TRUE(lines_of("starts.log").size() == 1u);  // no second instance either
}

TEST_F(TaskManagerTest, TheUserSidIsAnArgumentOfItsOwn) {
  ASSERT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
  auto plain = wait_until_ready();
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->arguments.empty());
  EXPECT_EQ(plain->uid, platform::identity::effective_uid());
  EXPECT_EQ(plain->working_dir, install_);  // the installation folder, not the caller's
  stop_all();

  // Working for this process's own user: the same user, with the SID passed on.
  const std::string own_sid = platform::identity::sid_of_uid(platform::identity::effective_uid());
  // A return of 1 means the identity was taken. Its SID reaches the task manager as one braced
  // argument: a SID "X" arrives as "{X}".
  ASSERT_EQ(qsaSetUserSid(own_sid.c_str()), 1);
  ASSERT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
  auto with_sid = wait_until_ready();
  ASSERT_TRUE(with_sid);
  EXPECT_EQ(with_sid->arguments, std::vector<std::string>{"{" + own_sid + "}"});
  EXPECT_EQ(with_sid->uid, platform::identity::effective_uid());
}

TEST_F(TaskManagerTest, WorkForAnotherUserRunsAsThatUser) {
  if (!is_root() || !nobody_uid()) GTEST_SKIP() << "starting programs as another user needs root";
  const uid_t nobody = *nobody_uid();
  const std::string sid = platform::identity::sid_of_uid(nobody);
  // The user's hive must exist before a task manager can be started for that user.
  ASSERT_TRUE(platform::testing::make_user_hive(nobody));

  ASSERT_EQ(qsaSetUserSid(sid.c_str()), 1);
  ASSERT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
  auto started = wait_until_ready();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->uid, nobody);
  EXPECT_EQ(started->arguments, std::vector<std::string>{"{" + sid + "}"});
  uint32_t pid = 0;
  EXPECT_EQ(qsaIsTMRunning(&pid), 1);  // the identity's user's task manager
  qsaSetUserSid(nullptr);
  // With the identity cleared, the lookup is for root's task manager, and none runs.
  EXPECT_EQ(qsaIsTMRunning(&pid), 0);  // not root's
  stop_all();

  // Credentials handed over for the start win, without a user identity and its argument.
  std::error_code ec;
  // Impersonation credentials are set while no user identity is set. The start then runs as that
  // user but passes no SID argument.
  auto credentials = platform::identity::credentials_of_uid(nobody, ec);
  ASSERT_TRUE(credentials);
  EXPECT_EQ(qsaSetTaskManImpersonation(&*credentials), 1);
  ASSERT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
  auto impersonated = wait_until_ready();
  ASSERT_TRUE(impersonated);
  EXPECT_EQ(impersonated->uid, nobody);
  EXPECT_TRUE(impersonated->arguments.empty());
  stop_all();

  // Clearing the credentials returns starts to this process's own user, root here.
  EXPECT_EQ(qsaSetTaskManImpersonation(nullptr), 1);
  ASSERT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
  auto own = wait_until_ready();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->uid, 0u);
}

// A `target_dir` of nullopt deletes the value instead of setting it. `place` is the word expected
// after "SPOOLCORE::" in the box text.
struct RefusalCase {
  const char* name;
  std::optional<std::string> target_dir;  // nothing: no value
  const char* place;
};

TEST_F(TaskManagerTest, StartsAreRefusedWithAnErrorBox) {
  // Message boxes go to the recorder instead of the screen until the previous provider is put back
  // at the end.
  auto recorder = std::make_shared<platform::msgbox::RecordingProvider>();
  auto previous = platform::msgbox::set_provider(recorder);
  // A relative folder would name this one.
  fs::create_directory(root_ / "install2");
  install_program("jobwarden", root_ / "install2");
  const WorkingFolder here(root_);

  const RefusalCase cases[] = {
      {"no TargetDir", std::nullopt, "CreateProcess"},
      {"an empty TargetDir", "", "CreateProcess"},
      {"a relative TargetDir", "install2", "CreateProcess"},
      {"a quoted relative TargetDir", "\"install2\"", "CreateProcess"},
      {"a missing program", (root_ / "nowhere").string(), "CreateProcess"},
      {"an unknown user", install_.string(), "DuplicateToken"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->clear();
    reg::RegKey machine = machine_key("");
    if (c.target_dir)
      machine.set_string("TargetDir", *c.target_dir);
    else
      machine.delete_value("TargetDir");
    // This SID is expected to fail at the token step, with the installation folder itself valid.
    if (std::string(c.place) == "DuplicateToken") {
      ASSERT_EQ(qsaSetUserSid("S-1-22-1-3999999"), 1);
    }

    // A refused start still returns Success; the refusal shows only as exactly one box.
    EXPECT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
    const auto boxes = recorder->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Spoolcore()");
    EXPECT_TRUE(boxes[0].text.starts_with("SPOOLCORE::" + std::string(c.place) + " Error: ")) << boxes[0].text;
    qsaSetUserSid(nullptr);
  }
  // Across all cases, nothing may have started in either folder.
  settle();
  EXPECT_TRUE(starts().empty());
  EXPECT_FALSE(fs::exists(root_ / "install2" / "starts.log"));
  platform::msgbox::set_provider(previous);
}

// `starts` counts every instance started in the case, including one started beforehand; `events`
// counts lines in events.log.
struct WakeCase {
  const char* name;
  bool running;
  bool with_event;
  bool start_when_not_woken;
  std::size_t starts;  // instances started in all
  std::size_t events;
};

// Only a submission starts an instance when the running one has no event, which gives two in all;
// a reprint then does nothing more. When none runs, both kinds start one.
TEST_F(TaskManagerTest, WakingSetsTheEventOrStarts) {
  const WakeCase cases[] = {
      {"running with its event, submission", true, true, true, 1, 1},
      {"running with its event, reprint", true, true, false, 1, 1},
      {"running without its event, submission", true, false, true, 2, 0},
      {"running without its event, reprint", true, false, false, 1, 0},
      {"not running, submission", false, true, true, 1, 0},
      {"not running, reprint", false, true, false, 1, 0},
  };
  for (const WakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.with_event) std::ofstream(install_ / "no-event") << "\n";
    if (c.running) {
      qsaStartupTMHKLM();
      ASSERT_TRUE(wait_until_ready());
    }
    wake_task_manager(c.start_when_not_woken);

    if (c.events > 0) {
      EXPECT_TRUE(eventually([&] { return lines_of("events.log").size() == c.events; }));
    }
    // Waiting first and then settling and checking the exact counts also catches a start or event
    // that arrives late.
    EXPECT_TRUE(eventually([&] { return starts().size() == c.starts; }));
    settle();
    EXPECT_EQ(starts().size(), c.starts);
    EXPECT_EQ(lines_of("events.log").size(), c.events);
    stop_all();
  }
}

// A cancel that cannot reach the running task manager (it would go on printing the job) says so.
TEST_F(TaskManagerTest, ACancelThatCannotReachTheRunningTaskManagerSaysSo) {
  auto recorder = std::make_shared<platform::msgbox::RecordingProvider>();
  auto previous = platform::msgbox::set_provider(recorder);
  // With no task manager running, a cancel succeeds and shows no box.
  ASSERT_EQ(qsaCancelJob(7), ResultCode::Success);  // none runs: nobody to tell
  EXPECT_TRUE(recorder->boxes().empty());

  // This copy only sleeps and owns no queue, so the post fails; the cancel still returns Success
  // and reports the failure in a box.
  start_idle(install_ / "jobwarden");  // runs, but owns no queue
  ASSERT_EQ(qsaCancelJob(7), ResultCode::Success);
  const auto boxes = recorder->boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.starts_with("SPOOLCORE::PostThreadMessage Error: ")) << boxes[0].text;
  platform::msgbox::set_provider(previous);
}

TEST_F(TaskManagerTest, CommandsReachTheTaskManagerFromAnyProcess) {
  // With none running, the post reports failure.
  EXPECT_FALSE(post_to_task_manager(1, 0x1234));  // none runs

  qsaStartupTMHKLM();
  ASSERT_TRUE(wait_until_ready());
  // Each logged line holds the registered message number, then wparam and lparam in decimal, so
  // 0x1234 appears as 4660.
  const uint32_t message = platform::ipc::register_message("QSA_TM_MESSAGE");
  EXPECT_TRUE(post_to_task_manager(1, 0x1234));
  EXPECT_TRUE(post_to_task_manager(1031, 0));
  EXPECT_TRUE(eventually([&] { return lines_of("messages.log").size() == 2; }));
  EXPECT_EQ(lines_of("messages.log"),
            (std::vector<std::string>{std::to_string(message) + " 1 4660", std::to_string(message) + " 1031 0"}));
}

}  // namespace
}  // namespace spoolcore::testing
