/*
 * Converts 32-bit Unix seconds to local calendar fields with localtime_r.
 */
#include "deskpane/cache/local_time.h"

#include <ctime>

namespace deskpane {

LocalDateTime unix_time_to_local_date_time(std::uint32_t seconds) {
  const std::time_t instant = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // On failure the default fields come back; tm years count from 1900 and months from 0, hence the
  // offsets below.
  if (::localtime_r(&instant, &parts) == nullptr) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace deskpane
