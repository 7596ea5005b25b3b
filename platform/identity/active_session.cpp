/*
 * Scans the seat's state file line by line for the first ACTIVE_UID= line whose value is a whole
 * decimal number. A missing or unreadable file reads as no lines.
 */
#include "platform/identity/active_session.h"

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace platform::identity {

std::optional<uid_t> active_session_uid(const std::filesystem::path& seat_state) {
  std::ifstream in(seat_state);
  constexpr std::string_view kKey = "ACTIVE_UID=";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(kKey, 0) != 0) continue;
    uid_t uid = 0;
    const char* begin = line.data() + kKey.size();
    const char* end = line.data() + line.size();
    auto [stop, ec] = std::from_chars(begin, end, uid);
    // An empty value or one with trailing text ("ACTIVE_UID=10x") is skipped, and the scan goes on
    // with later lines.
    if (ec == std::errc() && stop == end && begin != end) return uid;
  }
  return std::nullopt;
}

}  // namespace platform::identity
