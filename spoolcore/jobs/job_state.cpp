#include "spoolcore/jobs/job_state.h"

#include "platform/clock/clock.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/jobs/job_access.h"
#include "spoolcore/jobs/status_history.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

std::uint32_t with_state(std::uint32_t flags, JobState state) { return flags | static_cast<std::uint32_t>(state); }

void apply_progress(JobValues& job, std::uint32_t code, std::uint32_t extra, std::uint32_t now) {
  const std::uint32_t warnings = job.completion_status & QSA_JOB_WARNINGS;
  switch (static_cast<ProgressCode>(code)) {
    case ProgressCode::Started:
      job.completion_status = with_state(warnings, JobState::Started);
      break;
    case ProgressCode::Transformed:
      job.completion_status = with_state(warnings, JobState::Printing);
      break;
    case ProgressCode::Succeeded:
      job.complete_time = now;
      job.completion_status = with_state(warnings, JobState::Printed);
      if (extra != 0) job.host_id = extra;
      break;
    case ProgressCode::Cancelled:
      job.completion_status = with_state(warnings, JobState::Cancelled);
      break;
    case ProgressCode::Failed:
      // A failure is the whole story: its warnings no longer count.
      job.completion_status = static_cast<std::uint32_t>(JobState::Failed);
      break;
    default:  // AwaitingDestination and message identifiers
      break;
  }
}

}  // namespace

void apply_status_entry(JobValues& job, StatusCategory category, std::uint32_t code, std::uint32_t extra,
                        std::uint32_t now) {
  switch (category) {
    case StatusCategory::Progress:
      apply_progress(job, code, extra, now);
      break;
    case StatusCategory::Warning:
      job.completion_status |= QSA_JOB_WARNINGS;
      break;
    case StatusCategory::Reset:
      job.completion_status = static_cast<std::uint32_t>(JobState::Started);
      break;
    default:  // Information, Diagnostic, Prompt and unknown categories
      break;
  }
}

bool update_job_state(std::uint32_t job_id, std::uint32_t extra, StatusCategory category, std::uint32_t code,
                      std::string_view text) {
  const RegJob* found = find_job(job_id);
  if (!found) return true;
  const auto now = static_cast<std::uint32_t>(platform::clock::system_clock().wall_seconds());
  JobUpdate outcome = update_job(found->key_name(), [&](JobValues& job) {
    // The history lives under the key that the id spells.
    reg::RegKey history_key;
    bool ok = true;
    if (open_user_key(job_key_path(job_id), reg::Access::All, history_key) == reg::Status::Ok)
      ok = append_status_history(history_key, category, code, text, extra, now);
    apply_status_entry(job, category, code, extra, now);
    return ok;
  });
  return outcome != JobUpdate::Failed;
}

}  // namespace spoolcore
