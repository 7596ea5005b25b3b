#pragma once
// The texts of the monitor's port records, whose length counts in characters of UTF-8 text
// (counted by platform/text).

#include <cstddef>
#include <string_view>

namespace portcatcher {

// The longest text a port record holds, in characters.
inline constexpr std::size_t kMaxTextCharacters = 259;

// A text a record can hold: valid UTF-8 of at most kMaxTextCharacters characters.
[[nodiscard]] bool fits_record(std::string_view text);

}  // namespace portcatcher
