#pragma once
// The character set of the user's locale, as the environment sets it (LC_ALL, LC_CTYPE, LANG),
// for programs that write text to a terminal.

namespace platform::text {

// True when the locale's character set is UTF-8; false for every other (the C locale's ASCII,
// an 8-bit set) and when the locale cannot be made.
[[nodiscard]] bool locale_uses_utf8();

}  // namespace platform::text
