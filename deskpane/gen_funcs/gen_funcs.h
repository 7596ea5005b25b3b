#pragma once
// The management program's general-purpose text functions: number parsing, the name/number
// list of the command line, and control-character stripping.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace deskpane {

// Decimal floating-point text (optional sign, the locale's decimal separator, optional
// exponent, blanks around it allowed). `value` is 0 first; false when it is no such number.
[[nodiscard]] bool try_str_to_extended(std::string_view text, double& value);
// The nearest 32-bit integer, halves to the even neighbour; false also when out of range.
[[nodiscard]] bool try_str_to_int_rounded(std::string_view text, std::int32_t& value);
std::int32_t str_to_int_or_zero(std::string_view text);
// Hexadecimal of up to eight digits; a "$" in front is allowed. False leaves `value` alone.
[[nodiscard]] bool try_hex_to_int(std::string_view text, std::uint32_t& value);
// The text before the first comma as hexadecimal; 0 when it is not.
std::uint32_t hex_ident_before_comma(std::string_view text);

struct NameNumber {
  std::string name;
  std::int32_t number = 0;
  bool operator==(const NameNumber&) const = default;
};

NameNumber split_name_number(std::string_view item);
// Items "name,dddddddd" each followed by one separator character; text after the last item
// (anything without a comma) is dropped.
std::vector<NameNumber> parse_name_number_list(std::string_view text);

// The characters whose code is 32 or more, in order.
std::string strip_control_chars(std::string_view text);

}  // namespace deskpane
