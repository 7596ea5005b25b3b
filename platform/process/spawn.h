#pragma once
// Starting programs (fork or vfork, and execve; never a shell).

#include <optional>
#include <system_error>

#include "platform/process/child.h"
#include "platform/process/spawn_options.h"

namespace platform::process {

// Starts the program. Fails with EINVAL for an empty argv or a text holding a NUL, with
// the errno of the step that failed in the child (ENOENT, EACCES for the program, EPERM for
// a user switch, the working folder's chdir error, ...): the program is then not running and
// nothing is left to reap.
[[nodiscard]] std::optional<Child> spawn(const SpawnOptions& options, std::error_code& ec);

}  // namespace platform::process
