#pragma once
// Real unprivileged accounts for tests that act as other users. Tests run in parallel, so an
// account is made under an exclusive lock and "already exists" counts as success; accounts
// are never removed, as another running test may use them. Only root can make accounts:
// elsewhere the account must exist already.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/files/unique_fd.h"
#include "platform/identity/account.h"

namespace platform::testing {

inline constexpr const char* kAccountLockFile = "/tmp/pellanor-test-accounts.lock";

// The account `name` with a home folder, made when it is missing.
inline std::optional<identity::Account> ensure_test_account(const std::string& name) {
  if (auto account = identity::account_of_name(name)) return account;
  if (::geteuid() != 0) return std::nullopt;
  files::UniqueFd lock(::open(kAccountLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock || ::flock(lock.get(), LOCK_EX) != 0) return std::nullopt;
  if (auto account = identity::account_of_name(name)) return account;  // made meanwhile
  const std::string home = "/home/" + name;
  const pid_t child = ::fork();
  if (child == 0) {
    const char* argv[] = {"/usr/sbin/useradd", "--create-home",          "--home-dir", home.c_str(),
                          "--shell",           "/usr/sbin/nologin",      "--user-group", name.c_str(),
                          nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return std::nullopt;
  // Exit status 9: the name exists (made by a process that did not take our lock).
  return identity::account_of_name(name);
}

}  // namespace platform::testing
