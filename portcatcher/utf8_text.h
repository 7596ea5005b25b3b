#pragma once
// UTF-8 texts where the monitor's texts have a length in characters.

#include <cstddef>
#include <string_view>

#include "platform/text/utf8.h"

namespace portcatcher {

using platform::text::character_count;
using platform::text::first_characters;
using platform::text::is_valid_utf8;

// The longest text a port record holds, in characters.
inline constexpr std::size_t kMaxTextCharacters = 259;

// A text a record can hold: valid UTF-8 of at most kMaxTextCharacters characters.
bool fits_record(std::string_view text);

}  // namespace portcatcher
