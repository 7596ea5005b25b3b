#pragma once
// Job times as the user's local calendar time. Each instant is converted with the time-zone
// rules of that instant (a summer time shows summer time also when converted in winter).

#include <compare>
#include <cstdint>

namespace deskpane {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  auto operator<=>(const LocalDateTime&) const = default;  // in time order
};

// Seconds since 1970-01-01 UTC, read as an unsigned 32-bit number.
LocalDateTime unix_time_to_local_date_time(std::uint32_t seconds);

}  // namespace deskpane
