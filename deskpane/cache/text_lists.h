#pragma once
// The ";"-separated texts of queues and destinations as lists, and their name=value entries.

#include <string>
#include <string_view>
#include <vector>

namespace deskpane {

using TextList = std::vector<std::string>;

// Every ";" ends an entry and the text after the last one is an entry too; "" gives no entry.
TextList split_list(std::string_view text);
// Each entry followed by ";", without the last one; a joined split gives the text back.
std::string join_list(const TextList& list);
// A destination's attributes: like split_list, but "" gives one empty entry.
TextList split_attributes(std::string_view text);

// The value of `name` among name=value entries; "" when absent.
std::string option_value(const TextList& list, std::string_view name);
// Sets it when its value differs (appending the entry when absent); false when it did not.
[[nodiscard]] bool set_option_value(TextList& list, std::string_view name, std::string_view value);

}  // namespace deskpane
