#pragma once
// Texts of items separated by ";" (a queue's destination ids, an attribute list), and items of
// the form name=value (the protocol options of a queue or destination). Every program reads
// them here, so that they all split a text alike. Names and values are taken as they stand:
// no blanks are trimmed and no case is folded.

#include <optional>
#include <string_view>
#include <vector>

namespace platform::text {

// Every ";" ends an item and the text after the last one is an item too: "" gives one empty
// item and "a;" gives "a" and "". The items point into `text`.
std::vector<std::string_view> split_items(std::string_view text);

struct Option {
  std::string_view name;
  std::string_view value;
};

// The name before the item's first "=" and the value after it; none without "=".
[[nodiscard]] std::optional<Option> split_option(std::string_view item);

// The options of an attribute list as the task manager reads them: empty items are skipped; an
// item without "=" is the start of a name that runs on to the next "=" (across ";"), and at the
// end of the text it is a name with an empty value. Every option in order, repeated names
// too. They point into `text`.
std::vector<Option> read_options(std::string_view text);

}  // namespace platform::text
