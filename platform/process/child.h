#pragma once
// A started child process. Its exit is watched either by polling fd() in an event loop (it
// becomes readable when the child ends) or by try_wait()/wait(). The owner may drop a Child
// at any time, also while it runs: it is neither killed nor waited for, and it is reaped
// when it ends, so no zombie remains.

#include <optional>
#include <system_error>
#include <utility>

#include <sys/types.h>

#include "platform/files/unique_fd.h"

namespace platform::process {

struct ExitStatus {
  int code = 0;    // exit code, when the child exited
  int signal = 0;  // the signal that ended it, else 0
  [[nodiscard]] bool exited() const { return signal == 0; }
  bool operator==(const ExitStatus&) const = default;
};

class Child {
 public:
  Child(pid_t pid, files::UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // The process id; also the id of its main thread, where its message queue lives.
  pid_t pid() const { return pid_; }
  // A process descriptor (pidfd): readable once the child has ended; valid as long as
  // this Child lives, also after reaping.
  int fd() const { return pidfd_.get(); }

  // The exit status once the child has ended, nothing while it runs. Reaps the child; later
  // calls give the same status.
  [[nodiscard]] std::optional<ExitStatus> try_wait(std::error_code& ec);
  // Blocks until the child ends.
  [[nodiscard]] std::optional<ExitStatus> wait(std::error_code& ec);
  // Sends a signal; ESRCH once the child has been reaped.
  [[nodiscard]] std::error_code kill(int signal);

 private:
  [[nodiscard]] std::optional<ExitStatus> reap(int flags, std::error_code& ec);
  void release();

  pid_t pid_ = 0;
  files::UniqueFd pidfd_;
  std::optional<ExitStatus> status_;
};

}  // namespace platform::process
