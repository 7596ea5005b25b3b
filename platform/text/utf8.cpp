/*
 * Reads UTF-8 by telling continuation bytes from the rest. Counting and cutting rely on that test
 * alone, so they accept any bytes. is_valid_utf8 also checks each lead byte, the sequence's length
 * and, for some leads, the second byte's range.
 */
#include "platform/text/utf8.h"

namespace platform::text {
namespace {

// Continuation bytes have the top bits 10, the range 0x80 to 0xBF.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence that starts with `lead`, 0 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequence_length(lead);
    // A sequence that would run past the end fails here, before its bytes are read.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return false;
    // Only four lead bytes need their second byte narrowed further, where the general continuation
    // range would admit forms the header excludes.
    if (length > 1) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xE0 && second < 0xA0) return false;  // overlong
      if (lead == 0xED && second > 0x9F) return false;  // surrogates
      if (lead == 0xF0 && second < 0x90) return false;  // overlong
      if (lead == 0xF4 && second > 0x8F) return false;  // beyond U+10FFFF
    }
    i += length;
  }
  return true;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!is_continuation(static_cast<unsigned char>(c))) ++count;
  return count;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // seen counts character starts; the loop breaks at the start of character count+1. Example
  // "Grüße" with 3: the starts are bytes 0, 1, 2 and 4, so end becomes 4 and "Grü" is returned. A
  // count of 0 stops at byte 0; a shorter text leaves end at its size.
  for (std::size_t seen = 0; end < text.size(); ++end) {
    if (!is_continuation(static_cast<unsigned char>(text[end])) && seen++ == count) break;
  }
  return std::string(text.substr(0, end));
}

std::string_view within_bytes(std::string_view text, std::size_t most_bytes) {
  if (text.size() <= most_bytes) return text;
  std::size_t end = most_bytes;
  while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

}  // namespace platform::text
