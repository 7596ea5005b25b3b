#pragma once
// Real unprivileged accounts for tests that act as another user. Made once, by whichever test
// comes first: an flock serialises useradd across the test processes that run at once, and
// an account that exists already is taken as it is. Accounts are never removed: another test
// may be using it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "platform/identity/credentials.h"
#include "platform/identity/names.h"
#include "platform/process/spawn.h"

namespace portcatcher::testing {

inline std::optional<platform::identity::Credentials> test_account(const std::string& name, std::string& error) {
  namespace identity = platform::identity;
  if (!identity::uid_of_user_name(name)) {
    int lock = ::open("/tmp/pellanor-test-accounts.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    if (!identity::uid_of_user_name(name)) {
      platform::process::SpawnOptions options;
      options.argv = {"/usr/sbin/useradd", "-m", "-s", "/bin/sh", name};
      options.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
      std::error_code ec;
      // Whether useradd made the account, the look-up below tells.
      if (auto child = platform::process::spawn(options, ec)) (void)child->wait(ec);
    }
    if (lock >= 0) ::close(lock);  // releases the lock
  }
  std::error_code ec;
  auto uid = identity::uid_of_user_name(name);
  auto credentials = uid ? identity::credentials_of_uid(*uid, ec) : std::nullopt;
  if (!credentials) error = "cannot make the test account " + name + " (useradd)";
  return credentials;
}

}  // namespace portcatcher::testing
