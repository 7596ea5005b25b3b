/*
 * Derives the hive file paths from PELLANOR_ROOT when it is set, else from a fixed system path and
 * each user's home folder. user_hive_file requires the SID to map to a uid under both layouts.
 */
#include "platform/paths/state_paths.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>

#include "platform/identity/sid.h"

namespace platform::paths {
namespace fs = std::filesystem;

std::optional<fs::path> state_root() {
  const char* root = std::getenv("PELLANOR_ROOT");
  // An empty value counts as unset. A relative one is made absolute against the working folder, so
  // "x/../r" run from /tmp gives /tmp/r.
  if (root == nullptr || *root == '\0') return std::nullopt;
  return fs::absolute(root).lexically_normal();
}

fs::path machine_hive_file() {
  if (auto root = state_root()) return *root / "machine.hive";
  return "/var/lib/pellanor/machine.hive";
}

std::optional<fs::path> home_of(uid_t uid) {
  // 16 KiB for the entry's strings; a larger entry fails and gives nothing. A home that is not
  // absolute is refused too.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return std::nullopt;
  return fs::path(found->pw_dir);
}

std::vector<std::string> home_hive_folders() { return {".local", "state", "pellanor"}; }

std::optional<fs::path> user_hive_file(std::string_view sid) {
  auto uid = identity::uid_of_sid(sid);
  if (!uid) return std::nullopt;
  // With a state root the uid is only checked, not used: the file is named by the SID text.
  if (auto root = state_root()) return *root / "users" / (std::string(sid) + ".hive");
  auto home = home_of(*uid);
  if (!home) return std::nullopt;
  fs::path file = *home;
  // Yields <home>/.local/state/pellanor/user.hive.
  for (const std::string& folder : home_hive_folders()) file /= folder;
  return file / kHomeHiveFile;
}

}  // namespace platform::paths
