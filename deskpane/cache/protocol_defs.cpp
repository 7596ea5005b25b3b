/*
 * Parses a protocol's option definitions: parse_defs cuts the text into items at each ".",
 * parse_def reads up to five ";"-ended fields of an item, and the kind from the third field
 * decides how read_values treats the fourth. One bad Number range rejects the whole text.
 */
#include "deskpane/cache/protocol_defs.h"

#include <charconv>

#include "deskpane/gen_funcs/gen_funcs.h"

namespace deskpane {
namespace {

// Decimal, or hexadecimal after a "$".
std::optional<std::int32_t> parse_integer(std::string_view text) {
  // The "$" is passed on to try_hex_to_int; a value above INT32_MAX turns negative in the cast.
  if (!text.empty() && text.front() == '$') {
    std::uint32_t value = 0;
    if (!try_hex_to_int(text, value)) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  // from_chars rejects a leading "+" but takes "-"; the rest must be fully consumed, so "12x" and
  // "" fail.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string> split_values(std::string_view text) {
  std::vector<std::string> values;
  // The text after the last comma is one more value: "a,,b" gives "a", "", "b".
  for (auto comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
    values.emplace_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  values.emplace_back(text);
  return values;
}

bool read_values(std::string_view field, TcvnNameValueDef& def) {
  if (def.Kind == TcvnNameValueDef::kList) def.ValueList = split_values(field);
  if (def.Kind != TcvnNameValueDef::kNumber) return true;
  const auto comma = field.find(',');
  // Only the first comma splits: "1,5,9" fails, as "5,9" is no integer.
  if (comma == std::string_view::npos) return false;
  const auto low = parse_integer(field.substr(0, comma));
  const auto high = parse_integer(field.substr(comma + 1));
  if (!low || !high) return false;
  def.MinValue = *low;
  def.MaxValue = *high;
  return true;
}

// Only the first letter counts; anything else, empty included, is a string.
std::uint8_t kind_of(std::string_view field) {
  if (field.empty()) return TcvnNameValueDef::kString;
  if (field.front() == 'L') return TcvnNameValueDef::kList;
  if (field.front() == 'N') return TcvnNameValueDef::kNumber;
  return TcvnNameValueDef::kString;
}

}  // namespace

std::optional<TcvnNameValueDef> parse_def(std::string_view item) {
  TcvnNameValueDef def;
  for (int field_index = 0; field_index < 5; ++field_index) {
    const auto end = item.find(';');
    // A field without its ";" ends the item, leaving that field and later ones at their defaults.
    if (end == std::string_view::npos) break;  // a field counts only with its ";"
    const std::string_view field = item.substr(0, end);
    item.remove_prefix(end + 1);
    switch (field_index) {
      case 0: def.Name = field; break;
      case 1: def.Label = field; break;
      case 2: def.Kind = kind_of(field); break;
      case 3:
        if (!read_values(field, def)) return std::nullopt;
        break;
      default: def.DefaultValue = field; break;
    }
  }
  return def;
}

std::optional<std::vector<TcvnNameValueDef>> parse_defs(std::string_view text) {
  std::vector<TcvnNameValueDef> defs;
  // Text after the last "." is dropped, and empty items such as those from ".." are skipped.
  for (auto end = text.find('.'); end != std::string_view::npos; end = text.find('.')) {
    const std::string_view item = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (item.empty()) continue;
    auto def = parse_def(item);
    if (!def) return std::nullopt;
    defs.push_back(std::move(*def));
  }
  return defs;
}

}  // namespace deskpane
