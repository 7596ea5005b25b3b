/*
 * Picks job ids for deletion by one of three rules. Ages come from wall-clock fields counted in
 * seconds on one calendar, with no time zone.
 */
#include "deskpane/job_actions/auto_delete.h"

#include <algorithm>
#include <cmath>

#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years start in March so the leap day comes last, and each 400-year era holds 146097 days. For
  // 1970-01-01 this gives era 4, yoe 369, doy 306 and doe 135080, and the final offset makes the
  // result 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t seconds_of(const LocalDateTime& t) {
  return days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 + t.hour * 3600 +
         t.minute * 60 + t.second;
}

bool is_printed(const AutoDeleteJob& job) { return (job.completion_status & QSA_JOB_STATE_MASK) == QSA_JOB_PRINTED; }

// The job's age in whole days, halves to the even number.
std::int64_t age_in_days(const AutoDeleteJob& job, const LocalDateTime& now) {
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(seconds_between(job.completed, now)) / 86400.0));
}

}  // namespace

std::int64_t seconds_between(const LocalDateTime& from, const LocalDateTime& to) {
  return seconds_of(to) - seconds_of(from);
}

std::vector<std::uint32_t> jobs_to_auto_delete(const std::vector<AutoDeleteJob>& jobs,
                                               const AutoDeleteSettings& settings, const LocalDateTime& now) {
  std::vector<std::uint32_t> doomed;
  // on_print wins over on_count, which in turn wins over days.
  if (settings.on_print) {
    for (const AutoDeleteJob& job : jobs) {
      if (is_printed(job)) doomed.push_back(job.id);
    }
    return doomed;
  }
  if (settings.on_count) {
    // Keep is clamped to 10..400, so with 15 jobs and keep 3, 10 are kept and only the printed
    // ones among the 5 oldest go.
    const auto keep = static_cast<std::size_t>(std::clamp(settings.keep, kFewestKept, kMostKept));
    const std::size_t older = jobs.size() > keep ? jobs.size() - keep : 0;
    for (std::size_t i = 0; i < older; ++i) {
      if (is_printed(jobs[i])) doomed.push_back(jobs[i].id);
    }
    return doomed;
  }
  for (const AutoDeleteJob& job : jobs) {
    // The age must be strictly more than days. With days 1, a job of 36 hours ages 2 and goes, and
    // one of 60 hours also ages 2 (halves to even); a completion after now stays.
    if (is_printed(job) && age_in_days(job, now) > settings.days) doomed.push_back(job.id);
  }
  return doomed;
}

}  // namespace deskpane
