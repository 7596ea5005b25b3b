#pragma once
// Loading a plug-in that must come from one installation folder: the caller names it by its
// bare file name, and whoever wrote that name (a user's configuration, say) cannot point the
// loader at a file of their own choice.
//
// - The name is a plain file name: empty, ".", or any name holding "/" or ".." is refused.
// - The file must be a regular file directly in the folder (a link is refused).
// - A process running as root loads only a file owned by root that neither group nor others
//   may write, in a folder reached from "/" through root's folders alone and no link
//   (platform/files/roots_alone.h): a privileged process runs no code that another user
//   could have placed.
// - The file that was checked is the file that is loaded (through its open descriptor), so
//   it cannot be swapped between the check and the load.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dynlib/library.h"

namespace platform::dynlib {

// True for a name that may be looked up in an installation folder.
[[nodiscard]] bool is_plain_file_name(std::string_view name);

// The library, or nothing with the reason in `error`.
[[nodiscard]] std::optional<Library> load_installed_plugin(const std::filesystem::path& folder,
                                                           std::string_view file_name, std::string& error);

}  // namespace platform::dynlib
