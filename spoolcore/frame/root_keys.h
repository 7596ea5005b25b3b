#pragma once
// Which registry root a key lives under. The installation folder, the protocols and the port
// name are machine-wide; everything else (objects, jobs, SpoolPath, HostName, TMExeName)
// lives in the user root: the hive of the user identity set with qsaSetUserSid, or the
// current user's hive. The identity is looked up at each access.
//
// Paths are relative to the root, e.g. "Software\Corvane\Pellanor\Queues".

#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace spoolcore {

inline constexpr std::string_view kProductKey = store_keys::kProduct;

// kProductKey + "\" + name.
std::string product_path(std::string_view name);

[[nodiscard]] platform::registry::Status open_user_key(std::string_view path, platform::registry::Access access,
                                                       platform::registry::RegKey& out);
[[nodiscard]] platform::registry::Status create_user_key(std::string_view path, platform::registry::RegKey& out);
[[nodiscard]] platform::registry::Status delete_user_key(std::string_view path);

[[nodiscard]] platform::registry::Status open_machine_key(std::string_view path, platform::registry::Access access,
                                                          platform::registry::RegKey& out);
[[nodiscard]] platform::registry::Status create_machine_key(std::string_view path, platform::registry::RegKey& out);

}  // namespace spoolcore
