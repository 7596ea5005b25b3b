#pragma once
// UTF-8 texts where the monitor's texts have a length in characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace portcatcher {

// The longest text a port record holds, in characters.
inline constexpr std::size_t kMaxTextCharacters = 259;

bool is_valid_utf8(std::string_view text);
// Characters (code points) of a valid UTF-8 text.
std::size_t character_count(std::string_view text);
// The first `count` characters of a valid UTF-8 text (all of it when shorter).
std::string first_characters(std::string_view text, std::size_t count);

// A text a record can hold: valid UTF-8 of at most kMaxTextCharacters characters.
inline bool fits_record(std::string_view text) {
  return is_valid_utf8(text) && character_count(text) <= kMaxTextCharacters;
}

}  // namespace portcatcher
