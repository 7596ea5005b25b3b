#pragma once
// Where Pellanor keeps its state. With PELLANOR_ROOT set (tests, the demo, a private
// installation) everything lives below that one folder:
//   <root>/machine.hive            the machine hive (HKEY_LOCAL_MACHINE)
//   <root>/users/<SID>.hive        a user's hive (HKEY_USERS\<SID>)
//   <root>/run/<uid>/              the runtime folder of a user who has no runtime base
// Otherwise the machine hive is /var/lib/pellanor/machine.hive and a user's hive is
// ~/.local/state/pellanor/user.hive of that user.
//
// A user's runtime folder (message endpoints, events, locks) lies in the user's own runtime
// base where there is one (XDG_RUNTIME_DIR for the process's own user, /run/user/<uid>):
// "pellanor" in it, or "pellanor-<hash of the state root>" under a state root. Only where
// there is none does it fall back to <root>/run/<uid>, or /tmp/pellanor-<uid> without a
// state root; a fallback is used only when it is the user's own folder (platform/ipc).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace platform::paths {

// The state root from PELLANOR_ROOT (made absolute), or nothing for the system defaults.
std::optional<std::filesystem::path> state_root();

std::filesystem::path machine_hive_file();

// Without a state root a user's hive is kHomeHiveFile in these folders below the home folder.
std::vector<std::string> home_hive_folders();
inline constexpr const char* kHomeHiveFile = "user.hive";

// A user's home folder from the account database (an absolute path), or nothing.
std::optional<std::filesystem::path> home_of(uid_t uid);

// The hive file of a user SID text; nothing when the text is not a canonical user SID
// or the user is unknown to the system (defaults only).
std::optional<std::filesystem::path> user_hive_file(std::string_view sid);

std::filesystem::path runtime_dir(uid_t uid);

}  // namespace platform::paths
