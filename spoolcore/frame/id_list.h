#pragma once
// Identifier lists: a queue's destinations as eight-digit hexadecimal ids separated by ";",
// in the order in which they are used.

#include <string>
#include <string_view>
#include <vector>

namespace spoolcore {

// Splits at every ";"; the text after the last ";" is always the last item, also when it is
// empty ("A;" gives "A" and ""). The empty text gives one empty item.
std::vector<std::string> split_id_list(std::string_view list);

}  // namespace spoolcore
