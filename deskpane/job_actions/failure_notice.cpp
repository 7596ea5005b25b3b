/*
 * Counts activation reports down from 0 to -10, then shows the notice once and holds the job id
 * until reset.
 */
#include "deskpane/job_actions/failure_notice.h"

namespace deskpane {

bool FailureNoticeCounter::report(std::int32_t job, bool notice_on) {
  if (job == 0) {
    reset();
    return false;
  }
  if (job < 0 || BusyCount_ > 0) return false;
  if (BusyCount_ > kQuietReports) {
    --BusyCount_;
    return false;
  }
  if (!notice_on) return false;
  BusyCount_ = job;
  return true;
}

}  // namespace deskpane
