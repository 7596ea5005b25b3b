#include "platform/identity/account.h"

#include <cerrno>
#include <vector>

#include <pwd.h>

namespace platform::identity {
namespace {

Account account_from(const passwd& entry) {
  Account account;
  account.name = entry.pw_name ? entry.pw_name : "";
  account.uid = entry.pw_uid;
  account.gid = entry.pw_gid;
  account.home = entry.pw_dir ? entry.pw_dir : "";
  account.shell = entry.pw_shell ? entry.pw_shell : "";
  return account;
}

// Calls a getpw*_r lookup, growing the buffer while the entry does not fit.
template <typename Lookup>
std::optional<Account> look_up(Lookup lookup) {
  std::vector<char> buffer(4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    if (rc != 0 || found == nullptr) return std::nullopt;
    return account_from(entry);
  }
}

}  // namespace

std::optional<Account> account_of_uid(uid_t uid) {
  return look_up([uid](passwd* entry, char* buf, size_t size, passwd** found) {
    return getpwuid_r(uid, entry, buf, size, found);
  });
}

std::optional<Account> account_of_name(std::string_view name) {
  std::string key(name);
  if (key.empty() || key.find('\0') != std::string::npos) return std::nullopt;
  return look_up([&key](passwd* entry, char* buf, size_t size, passwd** found) {
    return getpwnam_r(key.c_str(), entry, buf, size, found);
  });
}

}  // namespace platform::identity
