#pragma once
// A task manager that cannot set itself up (its runtime folder, its message queue) says why:
// a line on stderr, and a Warning in the history of every job it leaves waiting, so that the
// user who looks at a job sees why it does not move. The program then ends with a non-zero
// exit code.

#include <string>

namespace jobwarden {

inline constexpr int kSetUpFailedExitCode = 1;

// Reports `why` ("its runtime folder cannot be used: Permission denied"); the exit code to end with.
int report_set_up_failure(const std::string& why);

}  // namespace jobwarden
