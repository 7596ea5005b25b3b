#pragma once
// CUPS queue names for the system's printer names, which may hold blanks and any other text:
// every byte CUPS does not allow in a queue name becomes '_', the name is cut to 127 bytes
// without splitting a UTF-8 character, and a name already taken (CUPS compares queue names
// ignoring case) gets "_2", "_3", ... so that no existing queue is ever touched.

#include <string>
#include <string_view>
#include <vector>

namespace devlister {

std::string queue_name_for(std::string_view printer_name);

std::string unique_queue_name(std::string_view printer_name, const std::vector<std::string>& taken);

// True for valid UTF-8 without control characters.
[[nodiscard]] bool is_clean_text(std::string_view text);

}  // namespace devlister
