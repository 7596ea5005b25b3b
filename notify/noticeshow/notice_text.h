#pragma once
// The text that Noticeshow shows: its first argument after the program path, when that
// argument begins with "$$", without those two signs. Nothing for any other command line, and
// nothing for "$$" alone. Switches are never looked for inside the text.

#include <optional>
#include <span>
#include <string>

namespace noticeshow {

std::optional<std::string> notice_text(std::span<const std::string> args);

}  // namespace noticeshow
