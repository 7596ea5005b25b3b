/*
 * Tests spawn through the run, command and helper wrappers of test_support.h by starting real
 * programs and a helper binary. The tests check exit status, captured stdout, environment, working
 * folder, inherited descriptors and signals, sessions and user switching. Failure cases check the
 * error code and also that no child is left behind, using a scan of /proc. The user-switching
 * tests skip unless run as root. One test races spawn against identity::run_as on another thread.
 */
#include "platform/process/spawn.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/identity/names.h"
#include "platform/identity/run_as.h"
#include "platform/process/tests/test_support.h"

namespace platform::process {
namespace {
using namespace testing;

// The pids whose parent is this process, zombies included.
std::set<pid_t> children_of_this_process() {
  // Each /proc/<pid>/stat line holds the pid, the command name in parentheses, then the state
  // letter and the parent pid. /proc entries that are not processes have no stat line to read and
  // are skipped.
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string all;
    if (!std::getline(stat, all)) continue;
    // The command name may itself hold ')' or spaces, so the last ')' ends it, and close + 2 skips
    // it and the space after it. For "123 (a) b) S 77 ..." the rest starts at "S 77".
    auto close = all.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(all.substr(close + 2));
    char state;
    pid_t parent = 0;
    // Only entries whose parent matches are converted, so by then the filename is a pid.
    if (rest >> state >> parent && parent == ::getpid()) children.insert(std::stoi(entry.path().filename()));
  }
  return children;
}

// Each case gives argv, the expected status as {exit code, signal} and the exact stdout. A shell
// that kills itself with SIGTERM reports code 0 and signal SIGTERM.
TEST(Spawn, ExitStatusAndArgumentsAsGiven) {
  struct Case {
    std::vector<std::string> argv;
    ExitStatus status;
    std::string out;
  };
  const Case cases[] = {
      {{"/bin/true"}, {0, 0}, ""},
      {{"/bin/false"}, {1, 0}, ""},
      {{"/bin/sh", "-c", "exit 3"}, {3, 0}, ""},
      {{"/bin/sh", "-c", "kill -TERM $$"}, {0, SIGTERM}, ""},
      // Arguments reach the program untouched: no shell splits, expands or runs them.
      {{"/bin/echo", "a  b; $HOME `id` *", "'q'"}, {0, 0}, "a  b; $HOME `id` * 'q'\n"},
  };
  for (const auto& c : cases) {
    SpawnOptions options;
    options.argv = c.argv;
    auto outcome = run(options);
    // ASSERT stops at the first program that did not start, since its status and output would mean
    // nothing.
    ASSERT_TRUE(outcome.started) << c.argv.back() << ": " << outcome.error.message();
    EXPECT_EQ(outcome.status, c.status) << c.argv.back();
    EXPECT_EQ(outcome.out, c.out) << c.argv.back();
  }
}

// A variable set in this process just before must not reach the child. env prints exactly the
// given entries in their order, the empty value included, and prints nothing for an empty list.
TEST(Spawn, EnvironmentIsExactlyTheGivenOne) {
  ::setenv("PELLANOR_SHOULD_NOT_LEAK", "1", 1);
  SpawnOptions options;
  options.argv = {"/usr/bin/env"};
  options.environment = {"A=1", "B=two words", "EMPTY="};
  EXPECT_EQ(run(options).out, "A=1\nB=two words\nEMPTY=\n");

  options.environment.clear();
  EXPECT_EQ(run(options).out, "");
  ::unsetenv("PELLANOR_SHOULD_NOT_LEAK");
}

// program names the file that is run, while argv[0] is passed as given, so the shell's $0 prints
// the made-up name.
TEST(Spawn, ProgramFromAnExplicitPathOnly) {
  SpawnOptions options;
  options.program = "/bin/sh";
  options.argv = {"any-name", "-c", "echo $0"};
  EXPECT_EQ(run(options).out, "any-name\n");
}

// Each case must make spawn return nothing with the listed errc. Afterwards this process's
// children must equal the set taken before, so no failed start leaves a zombie or a running child.
TEST(Spawn, FailuresLeaveNothingRunning) {
  ScratchDir dir;
  std::ofstream(dir.path() / "not-executable") << "#!/bin/sh\n";
  auto before = children_of_this_process();
  struct Case {
    const char* name;
    SpawnOptions options;
    std::errc error;
  };
  auto in_folder = [](SpawnOptions options, std::filesystem::path folder) {
    options.working_dir = std::move(folder);
    return options;
  };
  auto with_env = command({"/bin/true"});
  // Built with an explicit length so that the entry holds "A=" followed by a NUL byte, which no C
  // environment string can carry.
  with_env.environment = {std::string("A=\0", 3)};
  const Case cases[] = {
      {"missing program", command({"/no/such/program"}), std::errc::no_such_file_or_directory},
      // No PATH search: a bare name is a file of the working folder.
      {"bare name", in_folder(command({"true"}), dir.path()), std::errc::no_such_file_or_directory},
      {"not executable", command({(dir.path() / "not-executable").string()}), std::errc::permission_denied},
      {"bad folder", in_folder(command({"/bin/true"}), dir.path() / "none"), std::errc::no_such_file_or_directory},
      {"no argv", command({}), std::errc::invalid_argument},
      {"NUL in argument", command({"/bin/echo", std::string("a\0b", 3)}), std::errc::invalid_argument},
      {"NUL in environment", with_env, std::errc::invalid_argument},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    EXPECT_FALSE(spawn(c.options, ec)) << c.name;
    EXPECT_EQ(ec, c.error) << c.name << ": " << ec.message();
  }
  // Every child that failed to start was reaped already.
  EXPECT_EQ(children_of_this_process(), before);
}

TEST(Spawn, WorkingFolder) {
  ScratchDir dir;
  auto options = helper({"pwd"});
  options.working_dir = dir.path();
  // Compared in canonical form, so a symbolic link in the scratch folder's path does not make the
  // texts differ.
  EXPECT_EQ(run(options).out, std::filesystem::canonical(dir.path()).string() + "\n");
}

// leaky is opened without O_CLOEXEC, SIGPIPE is set to ignored and SIGUSR1 is blocked in this
// thread. The helper must still see no extra descriptor, SIGPIPE at its default action and SIGUSR1
// unblocked. The old disposition and mask are restored at the end.
TEST(Spawn, NoDescriptorOrIgnoredSignalIsInherited) {
  files::UniqueFd leaky(::open("/dev/null", O_RDONLY));  // without close-on-exec
  ASSERT_GE(leaky.get(), 3);
  auto old_pipe = ::signal(SIGPIPE, SIG_IGN);
  sigset_t block, old_mask;
  ::sigemptyset(&block);
  ::sigaddset(&block, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);

  EXPECT_EQ(run(helper({"fds"})).out, "");
  EXPECT_EQ(run(helper({"signals"})).out, "SIGPIPE default\nSIGUSR1 open\n");

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::signal(SIGPIPE, old_pipe);
}

// A fork by run_as while another thread is in the middle of spawn must not give the run_as
// child that spawn's report pipe: spawn would then wait for the work to end.
TEST(Spawn, IsNotHeldUpByARunAsChildForkedMeanwhile) {
  std::error_code ec;
  auto me = identity::current_credentials(ec);
  ASSERT_TRUE(me);
  // Shared with the run_as child through the fork, without any descriptor: 1 while the work
  // runs, 2 once it is done.
  void* shared = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  // Anonymous mappings start zero-filled, so the state begins at 0. atomic_ref makes the loads and
  // stores on the mapped int atomic.
  std::atomic_ref<int> work_state(*static_cast<int*>(shared));

  // Runs the work as the current user, so run_as forks while the main thread keeps spawning.
  std::thread acting([&] {
    std::error_code inner;
    auto result = identity::run_as(
        *me,
        [&work_state] {
          work_state.store(1);
          std::this_thread::sleep_for(std::chrono::seconds(1));
          work_state.store(2);
          return 0;
        },
        inner);
    EXPECT_EQ(result, 0) << inner.message();
    if (!result) work_state.store(2);
  });
  // Spawns go on across the moment run_as forks; each must end while the work still runs.
  for (int spawns = 0; work_state.load() == 0; ++spawns) {
    auto outcome = run(command({"/bin/true"}));
    EXPECT_TRUE(outcome.started) << outcome.error.message();
    EXPECT_NE(work_state.load(), 2) << "spawn " << spawns << " waited for the work";
  }
  acting.join();
  ::munmap(shared, sizeof(int));
}

TEST(Spawn, NullStreams) {
  // stdin from the null stream gives end of file at once, so x is empty and only "[]" reaches
  // stdout. The stderr line is dropped and does not change the status.
  auto options = command({"/bin/sh", "-c", "read x; echo \"[$x]\"; echo err >&2"});
  options.stdin_fd = kNullStream;
  options.stderr_fd = kNullStream;
  auto outcome = run(options);
  EXPECT_EQ(outcome.out, "[]\n");
  EXPECT_EQ(outcome.status, (ExitStatus{0, 0}));
}

struct Ids {
  std::string ids, groups;
  pid_t session = 0, pid = 0;
};

// Reads one helper ids report: the id line, the groups line, then the session id and the pid.
Ids parse_ids(const std::string& out) {
  Ids ids;
  std::istringstream in(out);
  std::getline(in, ids.ids);
  std::getline(in, ids.groups);
  in >> ids.session >> ids.pid;
  return ids;
}

// An attached child stays in this process's session. A detached one leads a new session, so its
// session id equals its own pid.
TEST(Spawn, DetachedChildHasItsOwnSession) {
  auto attached = parse_ids(run(helper({"ids"})).out);
  EXPECT_EQ(attached.session, ::getsid(0));

  auto options = helper({"ids"});
  options.detached = true;
  auto detached = parse_ids(run(options).out);
  EXPECT_NE(detached.pid, 0);
  EXPECT_EQ(detached.session, detached.pid);
}

// The helper is copied into a scratch folder that every user can enter and is run from there as
// nobody. The id line must hold nobody's uid twice and then nobody's gid twice. The groups line
// must list nobody's groups in ascending order.
TEST(Spawn, ChildBecomesAnotherUserBeforeTheProgramStarts) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  std::error_code ec;
  auto nobody = identity::credentials_of_uid(*identity::uid_of_user_name("nobody"), ec);
  ASSERT_TRUE(nobody);
  auto options = helper({"ids"});
  ScratchDir staged;
  options.argv[0] = staged.stage(kHelper).string();
  options.credentials = *nobody;
  auto outcome = run(options);
  ASSERT_TRUE(outcome.started) << outcome.error.message();

  auto ids = parse_ids(outcome.out);
  std::string n = std::to_string(nobody->uid), g = std::to_string(nobody->gid);
  EXPECT_EQ(ids.ids, n + " " + n + " " + g + " " + g);
  auto groups = nobody->groups;
  std::sort(groups.begin(), groups.end());
  std::string expected = "groups";
  for (gid_t group : groups) expected += " " + std::to_string(group);
  EXPECT_EQ(ids.groups, expected);
}

// The folder belongs to root with mode 0700, so only a child that already runs as nobody fails to
// enter it. permission_denied shows that the user switch happens before the change of folder.
TEST(Spawn, WorkingFolderIsEnteredWithTheUsersRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  ScratchDir dir;
  auto closed = dir.path() / "root-only";
  std::filesystem::create_directory(closed);
  std::filesystem::permissions(closed, std::filesystem::perms(0700));
  std::error_code ec;
  auto nobody = identity::credentials_of_uid(*identity::uid_of_user_name("nobody"), ec);
  ASSERT_TRUE(nobody);
  auto options = command({"/bin/true"});
  options.credentials = *nobody;
  options.working_dir = closed;
  EXPECT_FALSE(spawn(options, ec));
  EXPECT_EQ(ec, std::errc::permission_denied);
}

}  // namespace
}  // namespace platform::process
