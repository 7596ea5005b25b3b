#pragma once
// Finding and starting the task manager (jobwarden) of the user the library works for.

#include <optional>

#include <sys/types.h>

namespace spoolcore {

// The task manager of the library's user and state root: the process that holds the task
// manager's lock in the user's runtime folder, when it runs TargetDir/<TMExeName> as that
// user. Its pid is also the thread id of its main thread, which owns its message queue.
[[nodiscard]] std::optional<pid_t> running_task_manager();

// Starts TargetDir/jobwarden, whether or not one runs (a second one ends on its single-instance
// lock). It runs as the credentials given with qsaSetTaskManImpersonation when set, else as the
// user identity when one is set (never as this process's own user then), else as this
// process's user. Failures show the library's error box; the library keeps nothing of the
// process.
void start_task_manager();

}  // namespace spoolcore
