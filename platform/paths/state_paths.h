#pragma once
// Where Pellanor keeps its state. With PELLANOR_ROOT set (tests, the demo, a private
// installation) everything lives below that one folder:
//   <root>/machine.hive            the machine hive (HKEY_LOCAL_MACHINE)
//   <root>/users/<SID>.hive        a user's hive (HKEY_USERS\<SID>)
//   <root>/run/<uid>/              a user's runtime folder (message endpoints, events, locks)
// Otherwise the machine hive is /var/lib/pellanor/machine.hive, a user's hive is
// ~/.local/state/pellanor/user.hive of that user, and the runtime folder is
// /run/user/<uid>/pellanor (or /tmp/pellanor-<uid> where the system has no /run/user/<uid>).

#include <filesystem>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace platform::paths {

// The state root from PELLANOR_ROOT (made absolute), or nothing for the system defaults.
std::optional<std::filesystem::path> state_root();

std::filesystem::path machine_hive_file();

// The hive file of a user SID text; nothing when the text is not a canonical user SID
// or the user is unknown to the system (defaults only).
std::optional<std::filesystem::path> user_hive_file(std::string_view sid);

std::filesystem::path runtime_dir(uid_t uid);

}  // namespace platform::paths
