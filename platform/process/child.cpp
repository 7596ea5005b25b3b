/*
 * Owns a started child by pid and pidfd and reaps it with waitpid, caching the exit status so
 * later waits answer without another waitpid. When a Child is overwritten or destroyed, release
 * tries a non-blocking reap. A child still running is handed with its pidfd to reap_when_ended, so
 * dropping it neither kills it nor leaves a zombie.
 */
#include "platform/process/child.h"

#include <cerrno>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/orphan_reaper.h"
#include "platform/process/pidfd.h"

namespace platform::process {
namespace {

ExitStatus status_of(int wait_status) {
  // A signal death gives code 0 and the signal; a normal exit gives its code and signal 0, which
  // is what exited() tests.
  if (WIFSIGNALED(wait_status)) return {0, WTERMSIG(wait_status)};
  return {WEXITSTATUS(wait_status), 0};
}

}  // namespace

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::move(other.pidfd_)),
      status_(std::exchange(other.status_, std::nullopt)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The child held now is released (reaped or handed on) before the other's is taken over.
    release();
    pid_ = std::exchange(other.pid_, 0);
    pidfd_ = std::move(other.pidfd_);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

Child::~Child() { release(); }

void Child::release() {
  if (pid_ > 0 && !status_) {
    std::error_code ec;
    // On a waitpid error the child is not handed on; its pidfd is just closed below.
    if (!reap(WNOHANG, ec) && !ec && pidfd_)
      reap_when_ended(pid_, std::move(pidfd_));  // still running: the reaper owns it now
  }
  pidfd_.reset();
  pid_ = 0;
  status_.reset();
}

std::optional<ExitStatus> Child::reap(int flags, std::error_code& ec) {
  ec.clear();
  if (status_) return status_;
  if (pid_ <= 0) {
    ec = std::make_error_code(std::errc::no_child_process);
    return std::nullopt;
  }
  int wait_status = 0;
  pid_t got;
  // Retried on EINTR; with WNOHANG a result of 0 means the child still runs, and no status is
  // cached.
  do got = ::waitpid(pid_, &wait_status, flags);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  if (got == 0) return std::nullopt;
  status_ = status_of(wait_status);
  return status_;
}

std::optional<ExitStatus> Child::try_wait(std::error_code& ec) { return reap(WNOHANG, ec); }

std::optional<ExitStatus> Child::wait(std::error_code& ec) { return reap(0, ec); }

std::error_code Child::kill(int signal) {
  // A reaped child's pid may already name another process, so it is refused here, and the signal
  // goes through the pidfd.
  if (pid_ <= 0 || status_) return std::make_error_code(std::errc::no_such_process);
  if (send_signal(pidfd_.get(), signal) != 0) return {errno, std::system_category()};
  return {};
}

}  // namespace platform::process
