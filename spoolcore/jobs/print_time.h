#pragma once
// The earliest print time of a new job, from its queue's Schedule: bits 16 to 31 switch the
// schedule on, bits 8 to 15 name a weekday (1 Sunday to 7 Saturday, 0 none) and bits 0 to 7 a
// quarter-hour slot of the day (96 and more: the submission's own hour and minute). A weekday
// is always a later day: today's weekday means a week ahead. Local time and daylight saving
// are the C library's, for the process's time zone (TZ).

#include <cstdint>

namespace spoolcore {

std::uint32_t print_time_of(std::uint32_t schedule, std::uint32_t submit_time);

}  // namespace spoolcore
