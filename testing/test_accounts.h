#pragma once
// Real unprivileged accounts for tests that act as other users. Tests run in parallel, so an
// account is made under an exclusive lock and "already exists" counts as success; accounts
// are never removed, as another running test may use them. Only root can make accounts:
// elsewhere the account must exist already.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/unique_fd.h"
#include "platform/identity/account.h"
#include "platform/identity/credentials.h"
#include "platform/identity/run_as.h"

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
  // useradd may find the account files locked by another program for a while: try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t child = ::fork();
    if (child == 0) {
      const char* argv[] = {"/usr/sbin/useradd", "--create-home", "--home-dir", home.c_str(), "--shell",
                            "/usr/sbin/nologin", "--user-group",  name.c_str(), nullptr};
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return std::nullopt;
    // Exit status 9: the name exists (made by a process that did not take our lock).
    if (auto account = identity::account_of_name(name)) return account;
    ::sleep(1);
  }
  return std::nullopt;
}

// The credentials of the test account `name` (made when missing), with its session
// environment; or nothing, and `error` says why.
inline std::optional<identity::Credentials> test_account_credentials(const std::string& name, std::string& error) {
  std::error_code ec;
  auto account = ensure_test_account(name);
  auto credentials = account ? identity::credentials_of_uid(account->uid, ec) : std::nullopt;
  if (!credentials) error = "cannot make the test account " + name + " (useradd)";
  return credentials;
}

// A test account's home folder is the machine's: every suite that runs at the same time, those
// of other checkouts included, finds the same one. A test that changes what lies in it holds
// this lock (released with the descriptor) for as long as it does, so that the tests take turns.
inline files::UniqueFd lock_test_home(const std::string& name) {
  const std::string path = "/tmp/pellanor-test-home-" + name + ".lock";
  files::UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock && ::flock(lock.get(), LOCK_EX) != 0) return {};
  return lock;
}

// Runs `work` as `user` in a child process with the user's session environment and the
// `extra` entries ("NAME=value"); the work's result, or -1 when it could not run.
inline int run_as_test_user(const identity::Account& user, const std::function<int()>& work,
                            const std::vector<std::string>& extra = {}) {
  std::error_code ec;
  auto who = identity::credentials_of_uid(user.uid, ec);
  if (!who) return -1;
  who->environment.insert(who->environment.end(), extra.begin(), extra.end());
  return identity::run_as(*who, work, ec).value_or(-1);
}

}  // namespace platform::testing
