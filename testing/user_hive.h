#pragma once
// Under a state root the users' folder is root's, so root makes each user's hive before that
// user's programs run (the set-up does the same). Tests that act as another user call this,
// as root, first. Links platform_registry.
//
// Reads and writes of another user's hive are made in a child process of their own: a process
// that keeps a hive open hands its children (which become that user and open the hive anew)
// a database connection they must not use.

#include <functional>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/identity/sid.h"
#include "platform/registry/registry.h"

namespace platform::testing {

// Runs `work` in a forked child; its result (0 to 255), or -1 when it did not end normally.
inline int in_forked_child(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(work());
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when the hive of `uid` exists now.
inline bool make_user_hive(uid_t uid) {
  return in_forked_child([uid] {
           registry::RegKey key;
           return registry::create_key(registry::RootKey::Users, identity::sid_of_uid(uid) + "\\Software", key) ==
                          registry::Status::Ok
                      ? 0
                      : 1;
         }) == 0;
}

}  // namespace platform::testing
