#pragma once
// Text that came from a peer (an LPD server's refusal, a printer's report) is data, never a
// command for whoever shows it: its control bytes become blanks before it is stored, and a
// program that writes a history to a terminal writes no control byte at all.

#include <string>
#include <string_view>

namespace pellanor::common {

// As it may be stored: line feeds stay (a report has lines), a carriage return before a line
// feed goes, and every other control byte (C0, DEL, C1 written in UTF-8) becomes a blank. In
// text that is not valid UTF-8 the raw bytes 0x80..0x9F (C1 controls to an 8-bit terminal,
// such as the CSI 0x9B) become blanks too.
std::string storable_peer_text(std::string_view text);

// As one line of a terminal: every control byte, line feeds included, becomes a blank.
std::string one_line_text(std::string_view text);

// As one line of a terminal whose character set is not UTF-8 (the C locale's among them): as
// one_line_text, and every character beyond ASCII becomes "?" (in text that is not UTF-8, every
// byte beyond ASCII). Such a terminal reads each byte on its own, and UTF-8 puts the bytes
// 0x80..0x9F, its C1 controls, inside ordinary characters (U+065B is D9 9B, and 9B is CSI).
std::string ascii_line_text(std::string_view text);

}  // namespace pellanor::common
