#pragma once
// Loading a library named by its full path into a process that runs as root: the library is
// opened once, through every folder of its real path (platform/files/roots_alone.h: no link on
// the way, each folder and the file root's alone), and the loader gets that open file. Nobody
// can swap what is loaded for something else between the check and the load.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dynlib/library.h"

namespace platform::dynlib {

// The library, or nothing with the reason in `error`.
[[nodiscard]] std::optional<Library> load_roots_library(const std::filesystem::path& file, std::string& error);

}  // namespace platform::dynlib
