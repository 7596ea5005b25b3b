#include "spoolcore/jobs/job_state.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/registry/registry.h"
#include "spoolcore/frame/registry_values.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/jobs/status_history.h"
#include "spoolcore/store/object_ident.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_job.h"
#include "spoolcore/store/reg_object_store.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

std::uint32_t with_state(std::uint32_t flags, JobState state) { return flags | static_cast<std::uint32_t>(state); }

void apply_progress(JobStateChange& change, std::uint32_t code, std::uint32_t extra, std::uint32_t now) {
  const std::uint32_t warnings = change.completion_status & QSA_JOB_WARNINGS;
  switch (static_cast<ProgressCode>(code)) {
    case ProgressCode::Started: change.completion_status = with_state(warnings, JobState::Started); break;
    case ProgressCode::Transformed: change.completion_status = with_state(warnings, JobState::Printing); break;
    case ProgressCode::Succeeded:
      change.complete_time = now;
      change.completion_status = with_state(warnings, JobState::Printed);
      if (extra != 0) change.host_id = extra;
      break;
    case ProgressCode::Cancelled: change.completion_status = with_state(warnings, JobState::Cancelled); break;
    case ProgressCode::Failed:
      // A failure is the whole story: its warnings no longer count.
      change.completion_status = static_cast<std::uint32_t>(JobState::Failed);
      break;
    default:  // AwaitingDestination and message identifiers
      break;
  }
}

// The job's key, opened for writing inside the caller's transaction: the last key whose name
// spells the id, as every lookup finds it. Empty when there is none.
reg::RegKey open_job_key(const reg::RegKey& jobs, std::uint32_t job_id) {
  reg::RegKey key;
  const std::vector<std::string> names = RegObjectStore::object_key_names(jobs, &job_id);
  if (!names.empty()) jobs.open(names.back(), reg::Access::All, key);
  return key;
}

bool write_change(const reg::RegKey& key, const JobStateChange& change, std::uint32_t old_status) {
  bool ok = true;
  if (change.completion_status != old_status) ok &= write_dword(key, kCompletionStatusValue, change.completion_status);
  if (change.complete_time) ok &= write_dword(key, kCompleteTimeValue, *change.complete_time);
  if (change.host_id) ok &= write_dword(key, kHostIdValue, *change.host_id);
  return ok;
}

// The entries of one job: its history and its state values, each read and written once.
bool record_entries_of_job(const reg::RegKey& jobs, std::uint32_t job_id, std::span<const StatusEntry> entries) {
  reg::RegKey key = open_job_key(jobs, job_id);
  if (!key) return true;
  std::uint32_t old_status = 0;
  // A state of another type is not a job's: nothing is recorded, as for a job that does not load.
  if (!read_dword(key, kCompletionStatusValue, old_status, 0)) return true;

  std::vector<NewStatusEntry> history;
  JobStateChange change{old_status, std::nullopt, std::nullopt};
  for (const StatusEntry& entry : entries) {
    if (entry.job_id != job_id) continue;
    history.push_back({entry.category, entry.code, entry.text, entry.extra, entry.time});
    const JobStateChange step =
        status_change(change.completion_status, entry.category, entry.code, entry.extra, entry.time);
    change.completion_status = step.completion_status;
    if (step.complete_time) change.complete_time = step.complete_time;
    if (step.host_id) change.host_id = step.host_id;
  }
  // The history lives under the key that the id spells.
  bool ok = true;
  reg::RegKey history_key;
  if (jobs.open(key_name_of_ident(job_id), reg::Access::All, history_key) == reg::Status::Ok)
    ok = append_status_history(history_key, history);
  return ok && write_change(key, change, old_status);
}

}  // namespace

JobStateChange status_change(std::uint32_t completion_status, StatusCategory category, std::uint32_t code,
                             std::uint32_t extra, std::uint32_t now) {
  JobStateChange change{completion_status, std::nullopt, std::nullopt};
  switch (category) {
    case StatusCategory::Progress: apply_progress(change, code, extra, now); break;
    case StatusCategory::Warning: change.completion_status |= QSA_JOB_WARNINGS; break;
    case StatusCategory::Reset: change.completion_status = static_cast<std::uint32_t>(JobState::Started); break;
    default:  // Information, Diagnostic, Prompt and unknown categories
      break;
  }
  return change;
}

bool update_job_state(std::uint32_t job_id, std::uint32_t extra, StatusCategory category, std::uint32_t code,
                      std::string_view text) {
  // Before qsaInitialize no job can be looked up.
  if (!object_store()) return true;
  reg::RegKey jobs;
  if (open_user_key(kind_key_path(*kind_info(ObjectKind::Job)), reg::Access::All, jobs) != reg::Status::Ok) return true;
  reg::Transaction transaction(jobs);
  if (transaction.status() != reg::Status::Ok) return false;
  const auto now = static_cast<std::uint32_t>(platform::clock::system_clock().wall_seconds());
  const StatusEntry entry{job_id, extra, category, code, std::string(text), now};
  // A partial change is rolled back whole.
  return update_job_states(jobs, std::span(&entry, 1)) && transaction.commit() == reg::Status::Ok;
}

bool update_job_states(const reg::RegKey& jobs, std::span<const StatusEntry> entries) {
  // Each job once, in the order of its first entry.
  std::vector<std::uint32_t> job_ids;
  for (const StatusEntry& entry : entries)
    if (std::find(job_ids.begin(), job_ids.end(), entry.job_id) == job_ids.end()) job_ids.push_back(entry.job_id);
  for (std::uint32_t job_id : job_ids)
    if (!record_entries_of_job(jobs, job_id, entries)) return false;
  return true;
}

}  // namespace spoolcore
