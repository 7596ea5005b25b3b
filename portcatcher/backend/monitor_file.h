#pragma once
// The monitor library the backend loads: libportcatcher.so in the installation folder
// (TargetDir of the machine registry). It is only ever loaded by the child that has become the
// printing user, but the backend runs as root: the library and every folder above it must be
// root's and writable by nobody else, or another user could put code of theirs into every
// user's print jobs.

#include <filesystem>
#include <optional>
#include <string>

namespace portcatcher::backend {

// The library's path, or nothing and the text of an "ERROR:" line.
[[nodiscard]] std::optional<std::filesystem::path> monitor_file(std::string& problem);

}  // namespace portcatcher::backend
