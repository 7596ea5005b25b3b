#include "platform/process/spawn.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/identity/child_report.h"
#include "platform/identity/fork_guard.h"
#include "platform/process/exec_image.h"
#include "platform/process/pidfd.h"

namespace platform::process {
namespace {

std::error_code errno_code(int err) { return {err, std::system_category()}; }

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
  pid_t pid = ::fork();
  if (pid == 0) image.exec_in_child(report->child_end());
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
