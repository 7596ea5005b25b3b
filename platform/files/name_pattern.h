#pragma once
// Name patterns as the shell uses them for one file name: "*" any run of characters, "?"
// one character, "[...]" one of a set, "\" makes the next character plain. A name that
// begins with a dot is matched only by a pattern that begins with a dot, so "*" leaves
// hidden files alone. Case matters.

#include <string_view>

namespace platform::files {

[[nodiscard]] bool matches_name_pattern(std::string_view pattern, std::string_view name);

}  // namespace platform::files
