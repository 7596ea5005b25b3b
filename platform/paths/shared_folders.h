#pragma once
// The shared folders of a PELLANOR_ROOT state root: "users" (the users' hives, mode 0711) and
// "run" (the users' runtime folders, mode 1777). Whoever owns one
// of them could remove or replace what the others keep in it, so they belong to root or to
// the owner of the state root: the set-up makes them, and only those two may make a missing
// one. A shared folder of anybody else, or one that is a link, is refused.

#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/types.h>

namespace platform::paths {

// The owner of the state root folder; nothing without a state root or when it is missing.
[[nodiscard]] std::optional<uid_t> state_root_owner();

// The shared folder of that name below the state root ("users", "run").
[[nodiscard]] std::optional<std::filesystem::path> shared_folder(const char* name);

// Ok for a real folder of root or of the state root's owner; permission_denied for anything
// else; the lstat error (no_such_file_or_directory) when it is missing.
[[nodiscard]] std::error_code check_shared_folder(const std::filesystem::path& folder);

// check_shared_folder, making a missing folder with `mode` first when this process is root or
// the state root's owner (permission_denied for anybody else).
[[nodiscard]] std::error_code make_shared_folder(const std::filesystem::path& folder, mode_t mode);

}  // namespace platform::paths
