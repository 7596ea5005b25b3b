#include "jobwarden/status/status_reporter.h"

#include "common/status_messages.h"

namespace jobwarden {

void StatusReporter::ReportStatus(Level level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                                  const std::optional<std::string>& text) {
  // Level and code travel as 16-bit numbers.
  const std::uint32_t level16 = static_cast<std::uint32_t>(level) & 0xFFFFu;
  if (!store_.set_job_status(job, host, level16, code & 0xFFFFu, text) && on_refused_) on_refused_();
}

void StatusReporter::ReportStatusText(Level level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                                      std::uint32_t string_id) {
  ReportStatus(level, code, job, host, std::string(pellanor::common::status_message_text(string_id & 0xFFFFu)));
}

}  // namespace jobwarden
