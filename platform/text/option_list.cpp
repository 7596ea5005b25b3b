/*
 * Splits a text at ';' into views of it, splits an item at its first '=', and rebuilds options
 * whose names may span several items. read_options works on offsets into the original text, so
 * each name and value it returns is a view of that text.
 */
#include "platform/text/option_list.h"

namespace platform::text {

std::vector<std::string_view> split_items(std::string_view text) {
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t end = text.find(';');
    items.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return items;
    text.remove_prefix(end + 1);
  }
}

std::optional<Option> split_option(std::string_view item) {
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Option{item.substr(0, equals), item.substr(equals + 1)};
}

std::vector<Option> read_options(std::string_view text) {
  std::vector<Option> options;
  std::size_t name_start = std::string_view::npos;  // where the name being read began
  for (const std::string_view item : split_items(text)) {
    const auto at = static_cast<std::size_t>(item.data() - text.data());
    if (name_start == std::string_view::npos) {
      // Empty items are skipped only between options; inside a pending name they stay part of it,
      // so "a;;b=1" gives the name "a;;b".
      if (item.empty()) continue;
      name_start = at;
    }
    const std::optional<Option> option = split_option(item);
    if (!option) continue;
    // The name runs from name_start to this item's '='; for "a;b=1" the items a (at 0) and b=1 (at
    // 2) give text.substr(0, 2+1-0) = "a;b" with value 1.
    options.push_back({text.substr(name_start, at + option->name.size() - name_start), option->value});
    name_start = std::string_view::npos;
  }
  if (name_start != std::string_view::npos) options.push_back({text.substr(name_start), {}});
  return options;
}

}  // namespace platform::text
