#pragma once
// Which printed jobs the automatic deletion removes. The options dialog makes the three rules
// exclusive: "on print" removes every printed job; "on count" keeps the newest jobs up to the
// count and removes the printed ones among the older; with neither, a printed job goes once its
// age in whole days (nearest, halves to even) exceeds the chosen days.

#include <cstdint>
#include <vector>

#include "deskpane/cache/local_time.h"

namespace deskpane {

struct AutoDeleteSettings {
  std::int32_t days = 0;   // "Delete Job Time"
  bool on_print = false;   // "Auto Delete Job On Print"
  bool on_count = false;   // "Auto Delete Job On Count"
  std::int32_t keep = 10;  // "Auto Delete Job Count"
};

struct AutoDeleteJob {
  std::uint32_t id = 0;
  std::uint32_t completion_status = 0;
  LocalDateTime completed;
};

inline constexpr std::int32_t kFewestKept = 10;
inline constexpr std::int32_t kMostKept = 400;

// The jobs to delete; `jobs` runs from the oldest (lowest id) to the newest.
std::vector<std::uint32_t> jobs_to_auto_delete(const std::vector<AutoDeleteJob>& jobs,
                                               const AutoDeleteSettings& settings, const LocalDateTime& now);

// Seconds from `from` to `to`, both read as wall-clock times of one calendar.
std::int64_t seconds_between(const LocalDateTime& from, const LocalDateTime& to);

}  // namespace deskpane
