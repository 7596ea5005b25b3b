// Finding the task manager (the holder of its single-instance lock), as every submission,
// cancel, reprint and CUPS job does, while another user holds 0 or 100,000 file locks of their
// own elsewhere. The goal: the time does not grow with the other user's locks (the lock file
// itself is asked, not the kernel's table of every lock). Run as root: the locks are held by
// the test account pellanor-t36b.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/ipc/instance_lock.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

namespace {

constexpr std::string_view kLockName = "Pellanor LPD Socket App";

// A child that does `hold` (given the pipe end by which it tells that it holds) and then
// waits to be killed; its pid once it holds. Nothing when it could not.
template <class Hold>
pid_t holding_child(Hold hold) {
  int ready[2];
  if (::pipe(ready) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    hold(ready[1]);
    ::_exit(1);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool holds = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!holds) ::waitpid(child, nullptr, 0);
  return holds ? child : -1;
}

[[noreturn]] void tell_and_wait(int ready) {
  (void)!::write(ready, "x", 1);
  for (;;) ::pause();
}

void end_child(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// The other user locks every second byte of files of theirs: each lock an entry of the
// kernel's lock table. A hundred files, each locked from its end down, so that taking the
// locks does not cost the kernel a walk over all of them each time.
bool hold_many_locks(const std::string& stem, int count) {
  constexpr int kFiles = 100;
  for (int f = 0; f < kFiles; ++f) {
    const int fd = ::open((stem + std::to_string(f)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    for (int i = count / kFiles; i-- > 0;) {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = 2 * static_cast<off_t>(i);
      lock.l_len = 1;
      if (::fcntl(fd, F_SETLK, &lock) != 0) return false;
    }
  }
  return true;
}

void BM_FindTaskManager(benchmark::State& state) {
  auto other = platform::testing::ensure_test_account("pellanor-t36b");
  if (!other) {
    state.SkipWithError("cannot make the test account pellanor-t36b (run as root)");
    return;
  }
  // A folder the other user can write in, and the state root of the task manager's lock.
  platform::testing::ScopedStateRoot root("lookup-bench", "/tmp");
  ::chmod(root.path().c_str(), 0755);
  const std::filesystem::path theirs = root.path() / "theirs";
  std::filesystem::create_directory(theirs);
  if (::chown(theirs.c_str(), other->uid, other->gid) != 0) {
    state.SkipWithError("cannot hand a folder to the test account");
    return;
  }
  const std::string file = (theirs / "locks").string();
  const int count = static_cast<int>(state.range(0));
  // The other user's process cannot inherit the pipe (the switch of user closes every other
  // descriptor): it tells by a file that it holds its locks.
  const std::string holding = file + ".held";
  const pid_t locker = holding_child([&](int ready) {
    const pid_t user_process = ::fork();
    if (user_process == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::_exit(platform::testing::run_as_test_user(*other, [&] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the child that waits for it
        if (!hold_many_locks(file, count)) return 1;
        ::close(::open(holding.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        for (;;) ::pause();
      }));
    }
    for (int waited = 0; waited < 60000 && ::access(holding.c_str(), F_OK) != 0; waited += 10) ::usleep(10000);
    if (::access(holding.c_str(), F_OK) == 0) tell_and_wait(ready);
    ::kill(user_process, SIGKILL);
  });
  const pid_t task_manager = holding_child([](int ready) {
    std::error_code ec;
    if (auto lock = platform::ipc::InstanceLock::try_acquire(kLockName, ec)) tell_and_wait(ready);
  });
  if (locker < 0 || task_manager < 0) {
    state.SkipWithError("the other user's locks or the task manager's lock could not be taken");
    if (locker > 0) end_child(locker);
    if (task_manager > 0) end_child(task_manager);
    return;
  }
  for (auto _ : state) {
    auto holder = platform::ipc::InstanceLock::holder(kLockName, ::geteuid());
    if (holder != task_manager) state.SkipWithError("the task manager was not found");
    benchmark::DoNotOptimize(holder);
  }
  end_child(task_manager);
  end_child(locker);
}
BENCHMARK(BM_FindTaskManager)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
