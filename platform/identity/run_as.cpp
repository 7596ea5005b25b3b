#include "platform/identity/run_as.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/identity/become_user.h"
#include "platform/identity/child_report.h"
#include "platform/identity/fork_guard.h"

namespace platform::identity {
namespace {

std::error_code errno_code(int err) { return {err, std::system_category()}; }

// Replaces the child's environment by the user's session environment.
void take_environment(const Credentials& who) {
  ::clearenv();
  for (const auto& entry : who.environment) {
    auto eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
}

// Closes every descriptor above stderr but `keep`: the work runs in another user's name and
// must not hold the caller's files, locks, sockets or pipes, nor keep them from others once
// the caller has let go of them.
void close_inherited_descriptors(int keep) {
  auto kept = static_cast<unsigned>(keep);
  if (kept < 3) {
    ::close_range(3, ~0u, 0);
    return;
  }
  if (kept > 3) ::close_range(3, kept - 1, 0);
  ::close_range(kept + 1, ~0u, 0);
}

[[noreturn]] void child_main(const Credentials& who, const std::function<int()>& work, int report_fd) {
  int err = become_user(who).value();
  if (err != 0) {
    report_to_parent(report_fd, err);
    ::_exit(127);
  }
  ::close(report_fd);  // the parent goes on now; the work may take long
  take_environment(who);
  int result = 127;
  try {
    result = work();
  } catch (...) {
    // Never unwind into the caller's frames: this process is only a copy of the caller.
  }
  std::fflush(nullptr);
  ::_exit(result & 0xff);
}

std::optional<int> wait_for(pid_t pid, std::error_code& ec) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ec = errno_code(errno);
      return std::nullopt;
    }
  }
  if (!WIFEXITED(status)) {
    ec = errno_code(ECANCELED);
    return std::nullopt;
  }
  return WEXITSTATUS(status);
}

}  // namespace

std::optional<pid_t> start_as(const Credentials& who, const std::function<int()>& work, std::error_code& ec) {
  std::unique_lock guard(fork_guard());
  auto report = ChildReport::open(ec);
  if (!report) return std::nullopt;
  std::fflush(nullptr);  // so that the child never writes the caller's pending output again
  pid_t pid = ::fork();
  if (pid < 0) {
    ec = errno_code(errno);
    return std::nullopt;
  }
  if (pid == 0) {
    guard.unlock();  // the child's copy, held by this very thread; the work may fork again
    // Of the report pipe only the child's end stays; the child leaves by _exit, never by
    // unwinding, so nothing closes these numbers again.
    close_inherited_descriptors(report->child_end());
    child_main(who, work, report->child_end());
  }
  report->close_child_end();
  guard.unlock();
  // The errno the child reported for its switch, or 0 when it switched.
  if (int err = report->wait_in_parent(); err != 0) {
    std::error_code ignored;
    wait_for(pid, ignored);
    ec = errno_code(err);
    return std::nullopt;
  }
  ec.clear();
  return pid;
}

std::optional<int> run_as(const Credentials& who, const std::function<int()>& work, std::error_code& ec) {
  auto pid = start_as(who, work, ec);
  if (!pid) return std::nullopt;
  auto result = wait_for(*pid, ec);
  if (result) ec.clear();
  return result;
}

}  // namespace platform::identity
