#include "platform/files/shown_input.h"

#include <cstdint>

namespace platform::files {
namespace {

bool continues_a_character(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!continues_a_character(c)) ++count;
  return count;
}

std::string shown_input(std::string_view text) {
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (continues_a_character(text[at])) continue;
    if (chars++ == kShownInputChars) return std::string(text.substr(0, at)) + "...";
  }
  return std::string(text);
}

}  // namespace platform::files
