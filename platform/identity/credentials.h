#pragma once
// Credentials: who a process is (uid, gid, supplementary groups, name, home) and the session
// environment a program of that user starts with. They stand where a Windows access token
// stands: acting for a user means a child process that takes these credentials for good.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

namespace platform::identity {

struct Credentials {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups, as setgroups() takes them
  std::string user_name;      // empty for a uid the account database does not know
  std::string home;
  // "NAME=value" entries: HOME, USER, LOGNAME, SHELL, PATH, XDG_RUNTIME_DIR (when the user
  // has one), and PELLANOR_ROOT when this process has it set.
  std::vector<std::string> environment;

  std::string sid() const;
  // The value of one variable of the session environment.
  [[nodiscard]] std::optional<std::string> env(std::string_view name) const;
};

// The effective uid of the running process: the user it acts as.
uid_t effective_uid();

// The credentials of the running process (its effective uid and gid and its groups).
[[nodiscard]] std::optional<Credentials> current_credentials(std::error_code& ec);

// The credentials of another user from the account database: the user's primary group and
// every group that lists the user. ENOENT (no_such_file_or_directory) for an unknown user;
// EINVAL for a text that is no canonical user SID.
[[nodiscard]] std::optional<Credentials> credentials_of_uid(uid_t uid, std::error_code& ec);
std::optional<Credentials> credentials_of_sid(std::string_view sid, std::error_code& ec);

}  // namespace platform::identity
