// pellanor-history JOB: a job's status history as text, one entry a line, with the messages of
// the status message table. For the demo and for a user who wants to see what became of a job.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/peer_text.h"
#include "common/status_messages.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"

namespace {

const char* category_name(std::uint32_t category) {
  switch (static_cast<StatusCategory>(category)) {
    case StatusCategory::Progress: return "Progress";
    case StatusCategory::Warning: return "Warning";
    case StatusCategory::Information: return "Information";
    case StatusCategory::Diagnostic: return "Diagnostic";
    case StatusCategory::Reset: return "Reset";
    case StatusCategory::Prompt: return "Prompt";
    default: return "Other";
  }
}

const char* progress_name(std::uint32_t code) {
  switch (static_cast<ProgressCode>(code)) {
    case ProgressCode::Started: return "Started";
    case ProgressCode::Transformed: return "Transformed";
    case ProgressCode::Succeeded: return "Succeeded";
    case ProgressCode::Cancelled: return "Cancelled";
    case ProgressCode::Failed: return "Failed";
    case ProgressCode::AwaitingDestination: return "Awaiting destination";
  }
  return "";
}

// The message with %1 replaced by the entry's text (the first parameter).
std::string message_of(std::uint32_t code, const char* text) {
  std::string message(pellanor::common::status_message_text(code));
  const std::string parameter = text ? std::string(text).substr(0, std::string(text).find("\r\n")) : "";
  if (const auto at = message.find("%1"); at != std::string::npos)
    message.replace(at, 2, parameter);
  else if (message.empty())
    message = parameter;
  return message;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pellanor-history JOB (the job id, decimal or 0x hex)\n");
    return 2;
  }
  const auto job = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 0));
  qsaInitialize(QSA_API_VERSION);
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records_for(qsaGetJobStatus, job);
  if (!buffer.ok()) {
    std::fprintf(stderr, "pellanor-history: cannot read the history of job %u\n", job);
    qsaDeInitialize();
    return 1;
  }
  for (const JobStatusEntry& e : buffer.records<JobStatusEntry>()) {
    // Stored texts may come from printers and servers: the terminal sees no control byte.
    const std::string what = pellanor::common::one_line_text(
        e.Category == QSA_CATEGORY_PROGRESS ? progress_name(e.Code) : message_of(e.Code, e.Text));
    std::printf("%-11s %4u  %s%s\n", category_name(e.Category), e.Code, what.c_str(),
                e.Extra ? (" (host " + std::to_string(e.Extra) + ")").c_str() : "");
  }
  qsaDeInitialize();
  return 0;
}
