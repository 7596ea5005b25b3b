#include "platform/paths/state_paths.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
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

static std::optional<fs::path> home_of(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return std::nullopt;
  return fs::path(found->pw_dir);
}

std::optional<fs::path> user_hive_file(std::string_view sid) {
  auto uid = identity::uid_of_sid(sid);
  if (!uid) return std::nullopt;
  if (auto root = state_root()) return *root / "users" / (std::string(sid) + ".hive");
  auto home = home_of(*uid);
  if (!home) return std::nullopt;
  return *home / ".local/state/pellanor/user.hive";
}

fs::path runtime_dir(uid_t uid) {
  if (auto root = state_root()) return *root / "run" / std::to_string(uid);
  fs::path run_user = fs::path("/run/user") / std::to_string(uid);
  std::error_code ec;
  if (fs::is_directory(run_user, ec)) return run_user / "pellanor";
  return fs::path("/tmp") / ("pellanor-" + std::to_string(uid));
}

}  // namespace platform::paths
