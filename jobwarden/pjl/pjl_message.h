#pragma once
// The printer's side of a PJL conversation arrives as a byte stream; these cut it into
// messages (a form feed ends one) and compare messages with patterns line by line.

#include <optional>
#include <string>
#include <string_view>

namespace jobwarden::pjl {

// Takes the next complete message from the front of `text`; none until its form feed came.
// Bytes before a "@PJL " are a message of their own (the caller drops what no goal takes).
std::optional<std::string> NextPjlMessage(std::string& text);

// The next line of `text` from `position` (advanced past its line feed), without a CR before
// the line feed and without trailing white space; none when the text has run out.
std::optional<std::string_view> NextLine(std::string_view text, std::size_t& position);

// The lines of both compare equal until one of the two runs out of lines.
bool MatchesLines(std::string_view pattern, std::string_view message);

// A device-status notice ("CODE=10010" or "CODE=30010") that asks for the echoes again and
// ends the job watcher.
bool IsDeviceNotice(std::string_view message);

}  // namespace jobwarden::pjl
