#include "platform/identity/names.h"

#include <cerrno>
#include <vector>

#include <grp.h>

#include "platform/identity/account.h"

namespace platform::identity {
namespace {

struct GroupEntry {
  std::string name;
  gid_t gid;
};

// Calls a getgr*_r lookup, growing the buffer while the entry (with its member list) does not fit.
template <typename Lookup>
std::optional<GroupEntry> look_up_group(Lookup lookup) {
  std::vector<char> buffer(4096);
  for (;;) {
    group entry{};
    group* found = nullptr;
    int rc = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    if (rc != 0 || found == nullptr || entry.gr_name == nullptr) return std::nullopt;
    return GroupEntry{entry.gr_name, entry.gr_gid};
  }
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
  auto entry = look_up_group([gid](group* g, char* buf, size_t size, group** found) {
    return getgrgid_r(gid, g, buf, size, found);
  });
  if (!entry) return std::nullopt;
  return entry->name;
}

std::optional<gid_t> gid_of_group_name(std::string_view name) {
  std::string key(name);
  if (key.empty() || key.find('\0') != std::string::npos) return std::nullopt;
  auto entry = look_up_group([&key](group* g, char* buf, size_t size, group** found) {
    return getgrnam_r(key.c_str(), g, buf, size, found);
  });
  if (!entry) return std::nullopt;
  return entry->gid;
}

}  // namespace platform::identity
