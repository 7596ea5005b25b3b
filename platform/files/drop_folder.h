#pragma once
// A folder into which every user drops files of their own, as /tmp is for all: mode 1733,
// owned by root. Everyone may create files in it and reach a file by its name; only the owner
// may list it; the sticky bit lets nobody remove or rename another user's file. Together with
// files of mode 0600 (platform/files/private_copy.h) no user sees another's files.

#include <filesystem>
#include <string>
#include <system_error>

#include <sys/types.h>

namespace platform::files {

inline constexpr mode_t kDropFolderMode = 01733;

// Creates the folder with exactly kDropFolderMode (whatever the umask) when it is missing;
// `created` tells whether this call made it. An existing folder is left as it is.
[[nodiscard]] std::error_code create_drop_folder(const std::filesystem::path& folder, bool& created);

// What keeps an existing folder from being a drop folder of root's (another owner, another
// mode, not a folder); empty when it is one.
std::string drop_folder_concern(const std::filesystem::path& folder);

}  // namespace platform::files
