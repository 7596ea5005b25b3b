#include "platform/process/pidfd.h"

#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform::process {

// Straight system calls: the C library of some systems lacks the wrappers.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int send_signal(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace platform::process
