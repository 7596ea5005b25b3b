/*
 * Checks UTF-8 validity first, so characters are counted only in well-formed text.
 */
#include "portcatcher/record_text.h"

#include "platform/text/utf8.h"

namespace portcatcher {

bool fits_record(std::string_view text) {
  return platform::text::is_valid_utf8(text) && platform::text::character_count(text) <= kMaxTextCharacters;
}

}  // namespace portcatcher
