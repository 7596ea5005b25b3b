#include "spoolcore/jobs/print_time.h"

#include <ctime>

namespace spoolcore {

namespace {

constexpr std::uint32_t kLastSlot = 95;  // 23:45
constexpr std::int64_t kDay = 86400;

// Days from the submission's weekday t to the scheduled weekday w (both 1 to 7): 1 to 7.
std::int64_t days_to_weekday(std::int64_t w, std::int64_t t) {
  std::int64_t days = w - t + 7;
  if (days > 7) days = ((days - 1) % 7) + 1;
  return days;
}

}  // namespace

std::uint32_t print_time_of(std::uint32_t schedule, std::uint32_t submit_time) {
  if ((schedule >> 16) == 0) return submit_time;
  const std::uint32_t weekday = (schedule >> 8) & 0xFF;
  const std::uint32_t slot = schedule & 0xFF;

  const std::time_t submitted = submit_time;
  std::tm local{};
  if (!localtime_r(&submitted, &local)) return submit_time;
  const std::int64_t days = weekday == 0 ? 0 : days_to_weekday(weekday, local.tm_wday + 1);
  if (slot <= kLastSlot) {
    local.tm_hour = static_cast<int>(slot / 4);
    local.tm_min = static_cast<int>((slot % 4) * 15);
  }
  local.tm_isdst = -1;  // daylight saving as the system determines it for that local time
  const std::time_t at = std::mktime(&local);
  if (at == static_cast<std::time_t>(-1)) return submit_time;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(at) + days * kDay);
}

}  // namespace spoolcore
