#pragma once
// A user's input as a message shows it: at most 200 characters of it, so that one overlong
// argument or name cannot flood the terminal. Characters are those of UTF-8 text; a longer
// input is cut at a character's boundary and ends in "...".

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::files {

inline constexpr std::size_t kShownInputChars = 200;

std::string shown_input(std::string_view text);

}  // namespace platform::files
