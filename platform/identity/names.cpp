/*
 * Maps user and group ids to names and back. Users go through account.cpp. Groups go through
 * look_up_entry with a larger buffer limit, since a group entry carries its member list, and only
 * the name and gid are copied out.
 */
#include "platform/identity/names.h"

#include <grp.h>

#include "platform/identity/account.h"
#include "platform/identity/entry_lookup.h"

namespace platform::identity {
namespace {

// The name and gid copied out of a group entry, so that they outlive the lookup buffer.
struct GroupEntry {
  std::string name;
  gid_t gid;
};

// A group's entry holds its member list, which may be long.
constexpr std::size_t kLargestGroupEntry = 1u << 24;

// Calls a getgr*_r lookup; an entry without a name counts as none.
template <typename Lookup>
std::optional<GroupEntry> look_up_group(Lookup lookup) {
  // The buffer grows 4096, 16384 and so on, up to 16777216 bytes, before ERANGE gives up.
  return look_up_entry<group>(
             kLargestGroupEntry, lookup,
             [](const group& g) {
               // look_up_entry wraps this optional in another one. value_or(std::nullopt) turns
               // both a failed lookup and a nameless entry into a single nothing.
               return g.gr_name ? std::optional<GroupEntry>(GroupEntry{g.gr_name, g.gr_gid}) : std::nullopt;
             })
      .value_or(std::nullopt);
}

}  // namespace

std::optional<std::string> user_name(uid_t uid) {
  auto account = account_of_uid(uid);
  if (!account) return std::nullopt;
  return account->name;
}

std::optional<uid_t> uid_of_user_name(std::string_view name) {
  auto account = account_of_name(name);
  if (!account) return std::nullopt;
  return account->uid;
}

std::optional<std::string> group_name(gid_t gid) {
  auto entry = look_up_group(
      [gid](group* g, char* buf, size_t size, group** found) { return getgrgid_r(gid, g, buf, size, found); });
  if (!entry) return std::nullopt;
  return entry->name;
}

std::optional<gid_t> gid_of_group_name(std::string_view name) {
  std::string key(name);
  // Empty names and names holding a NUL are refused before the lookup, as account_of_name does for
  // users.
  if (key.empty() || key.find('\0') != std::string::npos) return std::nullopt;
  auto entry = look_up_group(
      [&key](group* g, char* buf, size_t size, group** found) { return getgrnam_r(key.c_str(), g, buf, size, found); });
  if (!entry) return std::nullopt;
  return entry->gid;
}

}  // namespace platform::identity
