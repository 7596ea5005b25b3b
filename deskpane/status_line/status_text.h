#pragma once
// Turning one status history entry into the text the status bar shows.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "spoolcore/spoolcore.h"

namespace deskpane {

using StatusParameters = std::deque<std::string>;

// Lines ended by CR LF; the text after the last one counts when it is not empty.
StatusParameters split_lines(std::string_view text);

// The entry's text from the table; removes the first parameter when it was put into the text.
std::string decode_status_entry(StatusCategory category, std::uint32_t code, StatusParameters& parameters);

}  // namespace deskpane
