#pragma once
// The full path of the running program's file: what a server registers as the program that
// serves its classes.

#include <filesystem>
#include <optional>

namespace platform::com {

// Nothing when the system cannot tell (no /proc).
std::optional<std::filesystem::path> module_path();

}  // namespace platform::com
