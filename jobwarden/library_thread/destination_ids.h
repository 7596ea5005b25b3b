#pragma once
// The destination ids that a queue's Destinations text lists.

#include <cstdint>
#include <string>
#include <vector>

namespace jobwarden {

// The ids of a Destinations text: eight hexadecimal digits each, separated by ";"; 0 and
// unreadable items are left out.
std::vector<std::uint32_t> parse_destination_ids(const std::string& text);

}  // namespace jobwarden
