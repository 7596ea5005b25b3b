#include "platform/paths/state_paths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/identity/sid.h"

namespace platform::paths {
namespace fs = std::filesystem;

std::optional<fs::path> state_root() {
  const char* root = std::getenv("PELLANOR_ROOT");
  if (root == nullptr || *root == '\0') return std::nullopt;
  return fs::absolute(root).lexically_normal();
}

fs::path machine_hive_file() {
  if (auto root = state_root()) return *root / "machine.hive";
  return "/var/lib/pellanor/machine.hive";
}

std::optional<fs::path> home_of(uid_t uid) {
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
  if (auto root = state_root()) return *root / "users" / (std::string(sid) + ".hive");
  auto home = home_of(*uid);
  if (!home) return std::nullopt;
  fs::path file = *home;
  for (const std::string& folder : home_hive_folders()) file /= folder;
  return file / kHomeHiveFile;
}

// A user's own runtime base: a real folder of that user, closed to everybody else. The
// process's own XDG_RUNTIME_DIR for itself; /run/user/<uid>, where systemd makes it, for
// any user (another process reaching this user looks there).
static std::optional<fs::path> runtime_base(uid_t uid) {
  std::vector<fs::path> candidates;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (uid == ::geteuid() && xdg != nullptr && xdg[0] == '/') candidates.emplace_back(xdg);
  candidates.push_back(fs::path("/run/user") / std::to_string(uid));
  for (const fs::path& base : candidates) {
    struct stat info {};
    if (::lstat(base.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
        (info.st_mode & 077) == 0)
      return base;
  }
  return std::nullopt;
}

// The folder's name in the runtime base: each state root has its own, so that programs of
// different state roots (tests, the demo, a private installation) never meet.
static std::string runtime_name() {
  auto root = state_root();
  if (!root) return "pellanor";
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the root's path
  for (unsigned char c : root->string()) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "pellanor-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

fs::path runtime_dir(uid_t uid) {
  if (auto base = runtime_base(uid)) return *base / runtime_name();
  if (auto root = state_root()) return *root / "run" / std::to_string(uid);
  return fs::path("/tmp") / ("pellanor-" + std::to_string(uid));
}

}  // namespace platform::paths
