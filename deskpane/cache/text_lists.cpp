/*
 * Turns ";"-separated texts into vectors of strings and back, and reads or sets name=value entries
 * in such vectors; both option functions locate an entry through find_option, which parses each
 * entry with platform::text::split_option.
 */
#include "deskpane/cache/text_lists.h"

#include <optional>

#include "platform/text/option_list.h"

namespace deskpane {

TextList split_attributes(std::string_view text) {
  TextList list;
  for (const std::string_view item : platform::text::split_items(text)) list.emplace_back(item);
  return list;
}

// The empty check is the only difference from split_attributes: "" gives no entry here, one empty
// entry there.
TextList split_list(std::string_view text) { return text.empty() ? TextList{} : split_attributes(text); }

std::string join_list(const TextList& list) {
  std::string text;
  for (const auto& entry : list) text += entry + ";";
  // Drops the last ";" so that {"a", "b"} joins to "a;b"; an empty list stays "".
  if (!text.empty()) text.pop_back();
  return text;
}

namespace {

// The entry "name=..." or the end.
TextList::const_iterator find_option(const TextList& list, std::string_view name) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    const std::optional<platform::text::Option> option = platform::text::split_option(*it);
    if (option && option->name == name) return it;
  }
  return list.end();
}

}  // namespace

std::string option_value(const TextList& list, std::string_view name) {
  const auto it = find_option(list, name);
  return it == list.end() ? std::string() : std::string(platform::text::split_option(*it)->value);
}

bool set_option_value(TextList& list, std::string_view name, std::string_view value) {
  // An absent name reads as "", so setting "" on a name that is absent appends nothing and returns
  // false.
  if (option_value(list, name) == value) return false;
  const auto found = find_option(list, name);
  std::string entry = std::string(name) + "=" + std::string(value);
  if (found == list.end())
    list.push_back(std::move(entry));
  else
    list[static_cast<std::size_t>(found - list.begin())] = std::move(entry);
  return true;
}

}  // namespace deskpane
