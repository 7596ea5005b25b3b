/*
 * Reads one user's passwd entry, by uid or by name, through the growing-buffer lookup of
 * entry_lookup.h. It copies the entry into an Account before the buffer is freed, and null text
 * fields become empty strings.
 */
#include "platform/identity/account.h"

#include <pwd.h>

#include "platform/identity/entry_lookup.h"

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

// A user's entry is small: one larger than this comes from a broken database.
constexpr std::size_t kLargestEntry = 1u << 20;

}  // namespace

// The buffer starts at 4096 bytes and grows fourfold on each ERANGE: 16384, 65536, 262144, then
// 1048576. Once it reaches 1048576 it no longer grows, so another ERANGE gives nothing.
std::optional<Account> account_of_uid(uid_t uid) {
  return look_up_entry<passwd>(
      kLargestEntry,
      [uid](passwd* entry, char* buf, size_t size, passwd** found) { return getpwuid_r(uid, entry, buf, size, found); },
      account_from);
}

std::optional<Account> account_of_name(std::string_view name) {
  std::string key(name);
  // An empty name, or one holding a NUL, is refused here: c_str() would cut "root\0x" down to
  // "root" and find the wrong user.
  if (key.empty() || key.find('\0') != std::string::npos) return std::nullopt;
  return look_up_entry<passwd>(
      kLargestEntry,
      [&key](passwd* entry, char* buf, size_t size, passwd** found) {
        return getpwnam_r(key.c_str(), entry, buf, size, found);
      },
      account_from);
}

}  // namespace platform::identity
