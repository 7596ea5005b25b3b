#pragma once
// Where a goal reports: the session's reporter, on behalf of the session (its job and host).

#include <cstdint>
#include <optional>
#include <string>

#include "jobwarden/status/status_reporter.h"

namespace jobwarden {

struct GoalReports {
  StatusReporter& reporter;
  const CStatusSource& source;

  void report(StatusCategory level, std::uint32_t code, const std::optional<std::string>& text = std::nullopt) const {
    reporter.ReportFor(source, level, code, text);
  }
};

}  // namespace jobwarden
