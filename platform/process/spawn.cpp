#include "platform/process/spawn.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/exec_image.h"
#include "platform/process/pidfd.h"

namespace platform::process {
namespace {

std::error_code errno_code(int err) { return {err, std::system_category()}; }

// The errno the child reported before it could start the program, or 0 once execve
// succeeded (the report pipe closes with close-on-exec).
int start_error(int report_fd) {
  int err = 0;
  ssize_t n;
  do n = ::read(report_fd, &err, sizeof err);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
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
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ec = errno_code(errno);
    return std::nullopt;
  }
  pid_t pid = ::fork();
  if (pid == 0) image.exec_in_child(report[1]);
  int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    ec = errno_code(fork_error);
    return std::nullopt;
  }
  int err = start_error(report[0]);
  ::close(report[0]);
  int pidfd = err == 0 ? open_pidfd(pid) : -1;
  if (err == 0 && pidfd < 0) {
    err = errno;
    ::kill(pid, SIGKILL);  // a child nobody could watch or reap later
  }
  if (err != 0) {
    reap_now(pid);
    ec = errno_code(err);
    return std::nullopt;
  }
  ec.clear();
  return Child(pid, pidfd);
}

}  // namespace platform::process
