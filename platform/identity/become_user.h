#pragma once
// Turning the calling process into another user for good: supplementary groups, then gid,
// then uid (the order in which root can still do each step). Afterwards real, effective and
// saved ids are all the user's, so nothing can switch back.
//
// Only ever called in a child process made for the purpose (run_as, process spawn): the
// process that acts for many users never changes its own identity.

#include <cstddef>
#include <system_error>

#include <sys/types.h>

#include "platform/identity/credentials.h"

namespace platform::identity {

// Async-signal-safe, for a child between fork and exec: 0 or the errno of the failed step.
// A process that already is exactly this user (not root) succeeds without any change;
// any other switch by a process that is not root fails with EPERM.
int become_user_raw(uid_t uid, gid_t gid, const gid_t* groups, std::size_t group_count);

[[nodiscard]] std::error_code become_user(const Credentials& who);

}  // namespace platform::identity
