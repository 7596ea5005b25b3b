/*
 * Builds Credentials from the account database or from the running process, both through
 * from_account, which adds the session environment. Failures come back as system error codes:
 * ENOENT for an unknown uid, ENOMEM when the group list never fits, EINVAL for a malformed SID, or
 * the errno of getgroups.
 */
#include "platform/identity/credentials.h"

#include <cerrno>

#include <grp.h>
#include <unistd.h>

#include "platform/identity/account.h"
#include "platform/identity/session_environment.h"
#include "platform/identity/sid.h"

namespace platform::identity {
namespace {

std::error_code errno_code(int err) { return {err, std::system_category()}; }

// Every group the account database gives the user, its primary group included.
std::optional<std::vector<gid_t>> groups_of(const Account& account) {
  // Starts with room for 32 groups and gives up after 8 tries. For a user in 40 groups, the first
  // call returns -1 with found set to 40, and the second sizes the vector to 40 and succeeds.
  int count = 32;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<gid_t> groups(static_cast<size_t>(count));
    int found = count;
    if (::getgrouplist(account.name.c_str(), account.gid, groups.data(), &found) >= 0) {
      groups.resize(static_cast<size_t>(found));
      return groups;
    }
    count = found > count ? found : count * 2;  // -1 tells the size needed in `found`
  }
  return std::nullopt;
}

// The groups of this process as the kernel holds them.
std::optional<std::vector<gid_t>> groups_of_this_process() {
  // A size of 0 asks only for the count. The second call fills the vector and may return fewer,
  // hence the resize.
  int count = ::getgroups(0, nullptr);
  if (count < 0) return std::nullopt;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  count = ::getgroups(count, groups.data());
  if (count < 0) return std::nullopt;
  groups.resize(static_cast<size_t>(count));
  return groups;
}

Credentials from_account(const Account& account, std::vector<gid_t> groups) {
  Credentials creds;
  creds.uid = account.uid;
  creds.gid = account.gid;
  creds.groups = std::move(groups);
  creds.user_name = account.name;
  creds.home = account.home;
  creds.environment = session_environment(account);
  return creds;
}

}  // namespace

std::string Credentials::sid() const { return sid_of_uid(uid); }

std::optional<std::string> Credentials::env(std::string_view name) const {
  for (const auto& entry : environment) {
    // The whole name must match. For name "US", the entry "USER=nobody" passes the prefix test but
    // has 'E', not '=', at index 2, so it is not taken.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

uid_t effective_uid() { return ::geteuid(); }

std::optional<Credentials> current_credentials(std::error_code& ec) {
  auto groups = groups_of_this_process();
  if (!groups) {
    ec = errno_code(errno);
    return std::nullopt;
  }
  // A uid without an account entry (a container's bare uid) still has credentials.
  Account account;
  // Name, home and shell come from the entry when there is one. The uid and gid are then
  // overwritten with the effective ids, so a uid without an entry gets an empty name and HOME=/.
  if (auto known = account_of_uid(::geteuid())) account = *known;
  account.uid = ::geteuid();
  account.gid = ::getegid();
  ec.clear();
  return from_account(account, std::move(*groups));
}

std::optional<Credentials> credentials_of_uid(uid_t uid, std::error_code& ec) {
  auto account = account_of_uid(uid);
  if (!account) {
    ec = errno_code(ENOENT);
    return std::nullopt;
  }
  auto groups = groups_of(*account);
  if (!groups) {
    // A group list that still did not fit after 8 tries is reported as ENOMEM.
    ec = errno_code(ENOMEM);
    return std::nullopt;
  }
  ec.clear();
  return from_account(*account, std::move(*groups));
}

std::optional<Credentials> credentials_of_sid(std::string_view sid, std::error_code& ec) {
  auto uid = uid_of_sid(sid);
  if (!uid) {
    ec = errno_code(EINVAL);
    return std::nullopt;
  }
  // From here on, credentials_of_uid sets ec.
  return credentials_of_uid(*uid, ec);
}

}  // namespace platform::identity
