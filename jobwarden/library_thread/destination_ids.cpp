/*
 * Parses each item of a split Destinations text as hexadecimal with strtoul, keeping only items
 * read to their end whose value is nonzero and fits in 32 bits.
 */
#include "jobwarden/library_thread/destination_ids.h"

#include <cstdlib>
#include <string_view>

#include "platform/text/option_list.h"

namespace jobwarden {

std::vector<std::uint32_t> parse_destination_ids(const std::string& text) {
  std::vector<std::uint32_t> ids;
  for (const std::string_view item_text : platform::text::split_items(text)) {
    const std::string item(item_text);
    char* end = nullptr;
    const unsigned long id = std::strtoul(item.c_str(), &end, 16);
    if (end != item.c_str() && *end == '\0' && id != 0 && id <= 0xFFFFFFFFul)
      ids.push_back(static_cast<std::uint32_t>(id));
  }
  return ids;
}

}  // namespace jobwarden
