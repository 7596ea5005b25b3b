#pragma once
// A protocol's option definitions, as the wizards show them: items "name;label;kind;values;default;"
// each ended by ".".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskpane {

struct TcvnNameValueDef {
  enum Kinds : std::uint8_t { kString = 0, kList = 1, kNumber = 2 };
  std::string Name;
  std::string Label;
  std::uint8_t Kind = kString;
  std::vector<std::string> ValueList;
  std::int32_t MinValue = 0;
  std::int32_t MaxValue = 0;
  std::string DefaultValue;
};

// One item; nothing when a Number range is not two integers separated by a comma.
[[nodiscard]] std::optional<TcvnNameValueDef> parse_def(std::string_view item);
// Every non-empty item in order; nothing when one of them is bad.
[[nodiscard]] std::optional<std::vector<TcvnNameValueDef>> parse_defs(std::string_view text);

}  // namespace deskpane
