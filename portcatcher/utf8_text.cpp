/*
 * Accepts only valid UTF-8 of at most kMaxTextCharacters characters.
 */
#include "portcatcher/utf8_text.h"

namespace portcatcher {

bool fits_record(std::string_view text) { return is_valid_utf8(text) && character_count(text) <= kMaxTextCharacters; }

}  // namespace portcatcher
