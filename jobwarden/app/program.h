#pragma once
// The jobwarden process: one instance per user, the wake-up watcher, the main loop with the
// task manager's application, and the exit steps. The sessions it can run come from the
// factory, so a build with stand-in sessions (tests, benchmark) runs the same program.

#include "jobwarden/session_contract/session.h"

namespace jobwarden {

// The process's exit code: 0 after the idle end (or a requested exit), -1 after a failure.
// A second instance, or a start for another user, ends at once with 0 or 1.
int run_task_manager(int argc, char** argv, SessionFactory& sessions);

}  // namespace jobwarden
