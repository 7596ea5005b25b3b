/*
 * Parses numbers and a name/number list from text without throwing, and the try_ functions report
 * failure by their result. Decimals pass a strict shape check and then strtod, integers are
 * rounded from those decimals, and the list parser cuts fixed-width items and splits each with
 * split_name_number.
 */
#include "deskpane/gen_funcs/gen_funcs.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace deskpane {
namespace {

// Only spaces are trimmed, so a tab stays and then fails the shape check.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape first, so that strtod's extras (hex floats, "inf", "nan") are refused.
bool is_decimal_shape(std::string_view text, char separator) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == separator) {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the separator count together, so "5." and ".5" pass but "." fails.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == text.size();
}

}  // namespace

bool try_str_to_extended(std::string_view text, double& value) {
  value = 0;
  const char* point = std::localeconv()->decimal_point;
  // strtod reads the locale's decimal point, so the shape check uses the same one, or '.' when the
  // locale gives none.
  const char separator = point && *point ? *point : '.';
  text = trim_blanks(text);
  if (!is_decimal_shape(text, separator)) return false;
  // strtod needs a terminated string, which a string_view need not be.
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
  value = parsed;
  return true;
}

bool try_str_to_int_rounded(std::string_view text, std::int32_t& value) {
  value = 0;
  double parsed = 0;
  if (!try_str_to_extended(text, parsed)) return false;
  // The rounding mode is shared state, so round-to-nearest is set only around this call: "2.5"
  // gives 2 and "3.5" gives 4.
  const int old_mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(parsed);
  std::fesetround(old_mode);
  // The range is checked on the double before the cast, since converting an out-of-range double to
  // int32 is undefined.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return false;
  value = static_cast<std::int32_t>(rounded);
  return true;
}

std::int32_t str_to_int_or_zero(std::string_view text) {
  std::int32_t value = 0;
  return try_str_to_int_rounded(text, value) ? value : 0;
}

bool try_hex_to_int(std::string_view text, std::uint32_t& value) {
  if (!text.empty() && text.front() == '$') text.remove_prefix(1);
  // At most eight digits are allowed, so the shifts never lose bits; a lone "$" leaves nothing and
  // fails.
  if (text.empty() || text.size() > 8) return false;
  std::uint32_t result = 0;
  for (char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return false;
    result = result << 4 | digit;
  }
  value = result;
  return true;
}

std::uint32_t hex_ident_before_comma(std::string_view text) {
  std::uint32_t value = 0;
  return try_hex_to_int(text.substr(0, text.find(',')), value) ? value : 0;
}

NameNumber split_name_number(std::string_view item) {
  const auto comma = item.find(',');
  if (comma == std::string_view::npos) return {std::string(item), 0};
  return {std::string(item.substr(0, comma)), str_to_int_or_zero(item.substr(comma + 1))};
}

std::vector<NameNumber> parse_name_number_list(std::string_view text) {
  std::vector<NameNumber> items;
  for (auto comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
    // An item is the name, the comma and up to eight number characters, and the one separator
    // after it is skipped. "ab,00000012;cd,5" gives ab 12 and cd 5, while a shorter number pulls
    // later text into its item and parses as 0.
    const std::size_t item_length = std::min(text.size(), comma + 1 + 8);
    items.push_back(split_name_number(text.substr(0, item_length)));
    text.remove_prefix(std::min(text.size(), item_length + 1));
  }
  return items;
}

std::string strip_control_chars(std::string_view text) {
  std::string result;
  for (char c : text) {
    // Bytes are compared unsigned, so those from 128 up, as in UTF-8, are kept and only codes 0 to
    // 31 are dropped.
    if (static_cast<unsigned char>(c) >= 32) result.push_back(c);
  }
  return result;
}

}  // namespace deskpane
