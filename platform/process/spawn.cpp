#include "platform/process/spawn.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <utility>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/identity/child_report.h"
#include "platform/identity/fork_guard.h"
#include "platform/process/exec_image.h"
#include "platform/process/pidfd.h"

namespace platform::process {
namespace {

std::error_code errno_code(int err) { return {err, std::system_category()}; }

// A child that only starts a program borrows the caller's memory until execve (vfork): a copy of
// a large caller's pages (fork) costs that caller a copy-on-write fault on every page it next
// writes, tens of milliseconds in a window's process. Every signal stays blocked meanwhile, so
// that no handler of the caller runs in the borrowed memory; the child unblocks them after it
// has set every handler back. A user switch keeps fork: the C library's set-id calls reach for
// every thread of the process, which a child sharing the caller's memory must not do.
pid_t start_child(const ExecImage& image, int report_fd) {
  if (image.switches_user()) {
    const pid_t pid = ::fork();
    if (pid == 0) image.exec_in_child(report_fd);
    return pid;
  }
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::vfork();
  if (pid == 0) image.exec_in_child(report_fd);
  const int err = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = err;
  return pid;
}

void reap_now(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<Child> spawn(const SpawnOptions& options, std::error_code& ec) {
  ExecImage image;
  if (!image.prepare(options)) {
    ec = errno_code(EINVAL);
    return std::nullopt;
  }
  std::unique_lock guard(identity::fork_guard());
  auto report = identity::ChildReport::open(ec);
  if (!report) return std::nullopt;
  const pid_t pid = start_child(image, report->child_end());
  report->close_child_end();
  guard.unlock();
  if (pid < 0) {
    ec = errno_code(errno);
    return std::nullopt;
  }
  // The errno the child reported before it could start the program, or 0 once execve
  // succeeded.
  int err = report->wait_in_parent();
  files::UniqueFd pidfd(err == 0 ? open_pidfd(pid) : -1);
  if (err == 0 && !pidfd) {
    err = errno;
    ::kill(pid, SIGKILL);  // a child nobody could watch or reap later
  }
  if (err != 0) {
    reap_now(pid);
    ec = errno_code(err);
    return std::nullopt;
  }
  ec.clear();
  return Child(pid, std::move(pidfd));
}

}  // namespace platform::process
