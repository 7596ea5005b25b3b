/*
 * Returns the text unchanged up to kShownInputChars characters; otherwise its first
 * kShownInputChars characters followed by "...".
 */
#include "platform/files/shown_input.h"

#include "platform/text/utf8.h"

namespace platform::files {

std::string shown_input(std::string_view text) {
  if (text::character_count(text) <= kShownInputChars) return std::string(text);
  return text::first_characters(text, kShownInputChars) + "...";
}

}  // namespace platform::files
