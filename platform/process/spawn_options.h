#pragma once
// What to start and how. A program is started from an argv vector and an explicit
// environment (execve): no shell ever sees the arguments, no PATH search is made, and the
// child sees exactly the environment given, nothing inherited.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/identity/credentials.h"

namespace platform::process {

// Standard stream of the child: inherited from the caller, /dev/null, or a descriptor of ours.
inline constexpr int kInheritStream = -1;
inline constexpr int kNullStream = -2;

struct SpawnOptions {
  // argv[0] is also the program unless `program` is set. A relative program path is taken
  // from the working folder.
  std::vector<std::string> argv;
  std::filesystem::path program;
  std::vector<std::string> environment;  // "NAME=value" entries, exactly these
  // Set: the child becomes this user (groups, gid, uid) before the program starts; the
  // caller must be root or already that user. The environment is still `environment`
  // (pass credentials->environment for the user's session environment).
  std::optional<identity::Credentials> credentials;
  // The child gets its own session (setsid): no controlling terminal, not in the caller's
  // process group, so it outlives the caller's terminal and job control.
  bool detached = false;
  std::filesystem::path working_dir;  // empty: the caller's
  int stdin_fd = kInheritStream;
  int stdout_fd = kInheritStream;
  int stderr_fd = kInheritStream;
};

}  // namespace platform::process
