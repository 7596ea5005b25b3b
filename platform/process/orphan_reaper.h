#pragma once
// Reaping of children that their owner let go while they still ran: one background thread
// per process waits on their pidfds and reaps each as it ends, so none stays a zombie.

#include <sys/types.h>

#include "platform/files/unique_fd.h"

namespace platform::process {

// Takes over the pidfd of a running child of this process.
void reap_when_ended(pid_t pid, files::UniqueFd pidfd);

}  // namespace platform::process
