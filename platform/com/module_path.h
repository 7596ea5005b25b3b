#pragma once
// The full path of the running program's file: what a server registers as the program that
// serves its classes.

#include <filesystem>
#include <optional>

namespace platform::com {

// Nothing when the system cannot tell (no /proc).
[[nodiscard]] std::optional<std::filesystem::path> module_path();

// The full path of the loaded file (program or shared library) that holds `address`, such as
// a function of an in-process server: what that server registers.
[[nodiscard]] std::optional<std::filesystem::path> module_path_of(const void* address);

}  // namespace platform::com
