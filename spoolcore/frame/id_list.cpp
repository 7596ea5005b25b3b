/*
 * Splits a ";"-separated id list by repeated find and remove_prefix, so empty items between
 * separators are kept.
 */
#include "spoolcore/frame/id_list.h"

namespace spoolcore {

std::vector<std::string> split_id_list(std::string_view list) {
  std::vector<std::string> items;
  for (;;) {
    const std::size_t end = list.find(';');
    items.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) return items;
    list.remove_prefix(end + 1);
  }
}

}  // namespace spoolcore
