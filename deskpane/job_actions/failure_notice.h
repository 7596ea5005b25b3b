#pragma once
// The repeated-failure notice: the task manager reports each activation of a host for a job.
// After a reset, ten reports count down; the eleventh, with the notice switched on, shows the
// notice once and holds the job id until the next reset (a job released, or report 0).

#include <cstdint>

namespace deskpane {

inline constexpr const char* kFailureNoticeText =
    "$$Printer busy or destination failure detected, please see Help \"Automatic Fail-Over.\"";

class FailureNoticeCounter {
 public:
  // One activation report (lParam of report 88); true when the notice is to be shown now.
  [[nodiscard]] bool report(std::int32_t job, bool notice_on);
  void reset() { BusyCount_ = 0; }
  std::int32_t value() const { return BusyCount_; }

 private:
  static constexpr std::int32_t kQuietReports = -10;
  std::int32_t BusyCount_ = 0;
};

}  // namespace deskpane
