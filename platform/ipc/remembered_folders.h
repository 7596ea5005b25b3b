#pragma once
// The runtime folders this process found last, one for each user it reached. Reading a user's
// recorded folder from the hive is most of the cost of reaching another program; the record
// changes only when the folder it names was found somebody else's (runtime_location.h), so a
// remembered folder serves until it fails to open or to pass its checks, and is then looked up
// again. Each is remembered for the state root and the effective user that found it.

#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace platform::ipc {

std::optional<std::filesystem::path> remembered_folder(uid_t uid);
void remember_folder(uid_t uid, const std::filesystem::path& folder);
void forget_folder(uid_t uid);

}  // namespace platform::ipc
