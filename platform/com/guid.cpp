/*
 * Converts GUIDs between the braced registry text and their fields. parse walks the text against a
 * shape template, checking each separator and packing each hex digit into 16 bytes, then assembles
 * the fields with their high bytes first; text prints them back with upper-case digits.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace platform::com {
namespace {

// Positions of the hexadecimal digit groups inside "{8-4-4-4-12}".
constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Guid> Guid::parse(std::string_view text) {
  // With equal lengths, every index below is valid for both the text and the shape.
  if (text.size() != kShape.size()) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] != 'X') {
      if (text[i] != kShape[i]) return std::nullopt;
      continue;
    }
    int value = digit_value(text[i]);
    if (value < 0) return std::nullopt;
    // Two digits fill one byte, high digit first: "A4" gives 0x0A, then 0xA4.
    bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | value);
    ++nibble;
  }
  Guid guid;
  guid.data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  guid.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (std::size_t i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  return guid;
}

std::string Guid::text() const {
  // The shape's length plus the terminating zero fits the printed form exactly.
  char buffer[kShape.size() + 1];
  std::snprintf(buffer, sizeof(buffer), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return buffer;
}

}  // namespace platform::com
