#pragma once
// Work done in another user's name: a child process becomes that user for good (groups,
// gid, uid), takes the user's session environment, runs the work and ends with its result.
// The calling process keeps its own identity throughout.
//
// The child is a fork of the caller, so the work may use anything the caller has set up in
// memory, but only the calling thread exists in it: the work must not wait for locks or
// results of other threads. It must not return into the caller's stack frames either: its
// result ends the child. Of the caller's descriptors only stdin, stdout and stderr stay open
// in it: the work holds none of the caller's files, locks, sockets or pipes (it opens what it
// needs anew, in the user's name).

#include <functional>
#include <optional>
#include <system_error>

#include <sys/types.h>

#include "platform/identity/credentials.h"

namespace platform::identity {

// Runs `work` as `who` and returns its result (0 to 255, the child's exit status; 127 when
// the work threw).
// Fails with the errno of fork, of the switch (EPERM when the caller may not become `who`)
// or of waiting; a child ended by a signal gives ECANCELED. Blocks until the child has ended;
// no zombie remains.
[[nodiscard]] std::optional<int> run_as(const Credentials& who, const std::function<int()>& work, std::error_code& ec);

// The same child, but returns as soon as it has become `who`: its pid, which the caller
// must wait for (waitpid), so that no zombie remains. For a caller that watches the work
// while it runs. Fails as run_as does before its wait; then no child remains.
[[nodiscard]] std::optional<pid_t> start_as(const Credentials& who, const std::function<int()>& work,
                                            std::error_code& ec);

}  // namespace platform::identity
