#pragma once
// The current time of the task manager, in seconds since 1970 (UTC), from the process's
// clock, so that scheduling runs in virtual time under test.

#include <cstdint>

#include "platform/clock/clock.h"

namespace jobwarden {

inline std::int64_t wall_now() { return platform::clock::system_clock().wall_seconds(); }

}  // namespace jobwarden
