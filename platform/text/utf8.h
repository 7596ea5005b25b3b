#pragma once
// UTF-8 text measured in characters (code points). Counting and cutting look only at which
// bytes continue a character, so they take any text; whether a text is well formed is asked
// apart.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
[[nodiscard]] bool is_valid_utf8(std::string_view text);
// The bytes that do not continue a character.
std::size_t character_count(std::string_view text);
// The first `count` characters (all of the text when it is shorter).
std::string first_characters(std::string_view text, std::size_t count);
// The longest beginning of the text within `most_bytes` bytes that cuts no character: a field
// of a fixed byte width never ends in part of one.
std::string_view within_bytes(std::string_view text, std::size_t most_bytes);

}  // namespace platform::text
