// The print time of a new job from its queue's Schedule, in a fixed time zone with daylight
// saving (Europe/Berlin: CET, CEST from the last Sunday of March to the last Sunday of
// October). Expectations are given in UTC.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "spoolcore/jobs/print_time.h"

namespace spoolcore::testing {
namespace {

uint32_t utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<uint32_t>(timegm(&tm));
}

class FixedTimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) previous_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> previous_;
};

struct Case {
  const char* name;
  uint32_t schedule;
  uint32_t submitted;
  uint32_t expected;
};

TEST_F(FixedTimeZone, PrintTimeFollowsTheSchedule) {
  const uint32_t wednesday_afternoon = utc(2026, 6, 10, 12, 37, 25);  // 14:37:25 CEST
  const Case cases[] = {
      {"no schedule", 0x0000FFFF, wednesday_afternoon, wednesday_afternoon},
      {"slot 0 today, already past", 0x00010000, wednesday_afternoon, utc(2026, 6, 9, 22, 0, 25)},
      {"today's weekday is a week ahead", 0x00010448, utc(2026, 6, 10, 8, 0, 5), utc(2026, 6, 17, 16, 0, 5)},
      {"Monday from a Saturday", 0x00010220, utc(2026, 6, 13, 7, 10, 11), utc(2026, 6, 15, 6, 0, 11)},
      {"Saturday from a Wednesday", 0x00010700, wednesday_afternoon, utc(2026, 6, 12, 22, 0, 25)},
      {"slot 95 is 23:45", 0x0001005F, wednesday_afternoon, utc(2026, 6, 10, 21, 45, 25)},
      {"slot 96 keeps the submission's time", 0x00010060, wednesday_afternoon, wednesday_afternoon},
      {"slot 255 keeps the submission's time", 0x000100FF, wednesday_afternoon, wednesday_afternoon},
      // 10:00 CEST on Saturday plus one day of seconds: 09:00 CET on the Sunday of the change.
      {"whole days across the autumn change", 0x00010128, utc(2026, 10, 24, 8, 0, 0), utc(2026, 10, 25, 8, 0, 0)},
      // Submitted at 01:30 CET; 12:00 that day is already CEST.
      {"daylight saving of the print time itself", 0x00010030, utc(2026, 3, 29, 0, 30, 0), utc(2026, 3, 29, 10, 0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(print_time_of(c.schedule, c.submitted), c.expected) << c.name;
}

}  // namespace
}  // namespace spoolcore::testing
