#pragma once
// The environment a program of a user starts with, built from the account database rather
// than inherited, so that a privileged process never hands its own environment to the user.

#include <string>
#include <vector>

#include "platform/identity/account.h"

namespace platform::identity {

// HOME, USER, LOGNAME, SHELL, PATH; XDG_RUNTIME_DIR when /run/user/<uid> exists and belongs to
// the user; PELLANOR_ROOT when this process has it set (the state root is shared by all users).
std::vector<std::string> session_environment(const Account& account);

}  // namespace platform::identity
