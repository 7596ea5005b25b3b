#pragma once
// Process descriptors (Linux 5.3 and later): a descriptor that becomes readable when the
// process ends and names that process only, whatever later reuses its pid.

#include <sys/types.h>

namespace platform::process {

// A close-on-exec pidfd of the process, or -1 with errno set.
int open_pidfd(pid_t pid);
// 0, or -1 with errno set.
int send_signal(int pidfd, int signal);

}  // namespace platform::process
