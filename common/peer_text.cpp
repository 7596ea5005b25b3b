#include "common/peer_text.h"

#include "platform/text/utf8.h"

namespace pellanor::common {

namespace {

bool is_c0_or_delete(unsigned char c) { return c < 0x20 || c == 0x7f; }

// A C1 control (U+0080..U+009F) as UTF-8 writes it: C2 80..C2 9F.
bool is_c1_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

// A C1 control as an 8-bit terminal reads a byte (0x9B is its CSI).
bool is_raw_c1(unsigned char c) { return c >= 0x80 && c <= 0x9f; }

std::string blanked(std::string_view text, bool keep_lines) {
  // Text that is not UTF-8 is 8-bit text: its bytes 0x80..0x9F are controls themselves.
  const bool eight_bit = !platform::text::is_valid_utf8(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (keep_lines && c == '\n') {
      out += '\n';
    } else if (keep_lines && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else if (is_c0_or_delete(c)) {
      out += ' ';
    } else if (eight_bit && is_raw_c1(c)) {
      out += ' ';
    } else if (is_c1_at(text, i)) {
      out += ' ';
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string storable_peer_text(std::string_view text) { return blanked(text, true); }

std::string one_line_text(std::string_view text) { return blanked(text, false); }

std::string ascii_line_text(std::string_view text) {
  const std::string line = one_line_text(text);
  const bool utf8 = platform::text::is_valid_utf8(line);
  std::string out;
  out.reserve(line.size());
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out += c;
    else if (!utf8 || (byte & 0xC0) != 0x80)  // one mark per character: its continuation bytes go
      out += '?';
  }
  return out;
}

}  // namespace pellanor::common
