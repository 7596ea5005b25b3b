/*
 * Upper-cases names for comparisons that ignore letter case. ASCII, Latin-1, Latin Extended-A,
 * Greek and Cyrillic small letters map to their capitals, and every other code point and every
 * invalid UTF-8 byte is copied unchanged. fold_name decodes each non-ASCII sequence with decode,
 * maps it through fold_code_point and re-encodes with encode only the code points that changed.
 */
#include "platform/registry/name_fold.h"

#include <algorithm>
#include <cstdint>

namespace platform::registry {
namespace {

char32_t fold_code_point(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // Latin-1 small letters
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs, upper case first
    // Capital and small letters sit at adjacent code points. For example, 0x101 is odd in the
    // first range and gives 0x100, 0x13A is even in the second and gives 0x139, and 0x130 and
    // 0x131 stay as they are.
    bool odd_lower = (c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177);
    bool even_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_lower && (c & 1)) return c - 1;
    if (even_lower && !(c & 1)) return c - 1;
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;                       // Cyrillic
  // This block lies 0x50 above its capitals: 0x451 gives 0x401.
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

// Length of the valid UTF-8 sequence at `s`, with its code point; 0 when invalid.
std::size_t decode(std::string_view s, char32_t& c) {
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t lead = b(0);
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // A continuation byte in the lead position, or a sequence cut off by the end of the text, gives
  // 0.
  if (n == 0 || s.size() < n) return 0;
  // 0x7F >> n keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  c = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i) & 0x3F);
  }
  return n;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  // For example, 0x391 is written as the bytes 0xCE 0x91.
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::string fold_name(std::string_view name) {
  std::string out;
  fold_name(name, out);
  return out;
}

void fold_name(std::string_view name, std::string& out) {
  // Most names are ASCII: upper-cased in place.
  if (std::all_of(name.begin(), name.end(), [](char ch) { return static_cast<std::uint8_t>(ch) < 0x80; })) {
    // assign replaces whatever out held, so a caller can reuse one buffer for many names.
    out.assign(name);
    for (char& ch : out)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
    return;
  }
  out.clear();
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    auto byte = static_cast<std::uint8_t>(name[i]);
    if (byte < 0x80) {
      out += (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 0x20) : name[i];
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t n = decode(name.substr(i), c);
    char32_t folded = n ? fold_code_point(c) : c;
    if (n == 0 || folded == c) {  // keep the original bytes
      // An invalid byte is copied on its own, so decoding resumes at the next byte.
      std::size_t keep = n ? n : 1;
      out.append(name.substr(i, keep));
      i += keep;
      continue;
    }
    encode(folded, out);  // every folded code point of the table lies below U+0800
    i += n;
  }
}

}  // namespace platform::registry
