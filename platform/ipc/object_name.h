#pragma once
// File names for named objects (events, locks) in the runtime folder. Names are chosen by
// programs and may hold any character; the file name keeps letters, digits, '_' and '-' and
// writes every other byte as %XX, so a name can never leave the folder ('/', "..") and two
// different names never share a file. Names are case-sensitive.

#include <optional>
#include <string>
#include <string_view>

namespace platform::ipc {

// "<kind>-<encoded name>", or nothing for an empty name or one too long for a file name.
std::optional<std::string> object_file_name(std::string_view kind, std::string_view name);

}  // namespace platform::ipc
