#pragma once
// The process's own environment, which every child it starts inherits.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform::process {

// Sets (or replaces) a variable. Errors: invalid_argument for an empty name or one with "=",
// or a text holding a NUL.
[[nodiscard]] std::error_code set_environment_variable(std::string_view name, std::string_view value);
std::optional<std::string> environment_variable(std::string_view name);
// The whole environment as "NAME=value" entries, for a child that inherits it.
std::vector<std::string> environment_entries();
// Sets a variable in `entries` (a child's environment): its entry replaced, or one added at the
// end. Unlike set_environment_variable it is safe while other threads read the environment.
void set_environment_entry(std::vector<std::string>& entries, std::string_view name, std::string_view value);

}  // namespace platform::process
