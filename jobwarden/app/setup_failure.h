#pragma once
// A task manager that cannot set itself up (its runtime folder, its message queue) says why:
// a line on stderr, and a Warning in the history of every job it leaves waiting, so that the
// user who looks at a job sees why it does not move. The program then ends with a non-zero
// exit code.

#include <string>
#include <system_error>

namespace jobwarden {

inline constexpr int kSetUpFailedExitCode = 1;

// Reports `why` ("its runtime folder cannot be used: Permission denied"); the exit code to end with.
int report_set_up_failure(const std::string& why);

// Why the runtime folder cannot be used. Its name is recorded in the user's hive: a hive that
// stayed locked by another process, or is damaged, is named as what stops the start.
std::string runtime_folder_failure(const std::error_code& ec);

}  // namespace jobwarden
