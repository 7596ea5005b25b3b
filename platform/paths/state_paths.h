#pragma once
// Where Pellanor keeps its state. With PELLANOR_ROOT set (tests, the demo, a private
// installation) everything lives below that one folder:
//   <root>/machine.hive            the machine hive (HKEY_LOCAL_MACHINE)
//   <root>/users/<SID>.hive        a user's hive (HKEY_USERS\<SID>)
//   <root>/run/                    the users' runtime folders (platform/ipc/runtime_location.h)
// Otherwise the machine hive is /var/lib/pellanor/machine.hive and a user's hive is
// ~/.local/state/pellanor/user.hive of that user.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace platform::paths {

// The state root from PELLANOR_ROOT (made absolute), or nothing for the system defaults.
[[nodiscard]] std::optional<std::filesystem::path> state_root();

std::filesystem::path machine_hive_file();

// Without a state root a user's hive is kHomeHiveFile in these folders below the home folder.
std::vector<std::string> home_hive_folders();
inline constexpr const char* kHomeHiveFile = "user.hive";

// A user's home folder from the account database (an absolute path), or nothing.
[[nodiscard]] std::optional<std::filesystem::path> home_of(uid_t uid);

// The hive file of a user SID text; nothing when the text is not a canonical user SID
// or the user is unknown to the system (defaults only).
[[nodiscard]] std::optional<std::filesystem::path> user_hive_file(std::string_view sid);

}  // namespace platform::paths
