#pragma once
// Finding and starting the task manager (jobwarden) of the user the library works for.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace spoolcore {

// The task manager of the library's user: a process running TargetDir/<TMExeName> as that
// user. Its pid is also the thread id of its main thread, which owns its message queue.
std::optional<pid_t> running_task_manager();

// The argument vector of a start: TargetDir/jobwarden, then "{<SID>}" as an argument of its
// own while a user identity is set. Nothing when the installation folder is empty or relative.
std::optional<std::vector<std::string>> task_manager_arguments();

// Starts TargetDir/jobwarden, whether or not one runs (a second one ends on its single-instance
// lock). It runs as the credentials given with qsaSetTaskManImpersonation when set, else as the
// user identity when one is set (never as this process's own user then), else as this
// process's user. Failures show the library's error box; the library keeps nothing of the
// process.
void start_task_manager();

}  // namespace spoolcore
