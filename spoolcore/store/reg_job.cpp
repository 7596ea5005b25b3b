/*
 * Defines the job's fifteen-entry field table and two helpers for job status and key paths. Texts
 * enter the job record in table order and the task manager's record by extra_order, both packed
 * downward from the cursor, so the first one packed lies highest. FilePath reaches only the job
 * record and TempFile only the task manager's; Copies reaches neither and reads as 1 when the
 * value is missing. CompleteTime and HostID are left out of the task manager's record.
 */
#include "spoolcore/store/reg_job.h"

#include "spoolcore/private/store_keys.h"

namespace spoolcore {

bool is_final_state(std::uint32_t completion_status) {
  // Bits outside QSA_JOB_STATE_MASK are dropped before the comparison, so extra flags set in a
  // status never change the answer.
  const auto state = static_cast<JobState>(job_state_of(completion_status));
  return state == JobState::Printed || state == JobState::Failed || state == JobState::Cancelled;
}

// Built from the jobs kind key name and the identifier through store_keys.
std::string job_key_path(std::uint32_t id) { return store_keys::object_path(store_keys::kJobs, id); }

using V = JobValues;
using R = JobRecord;
using T = TMJobRecord;

// The job record's texts go into a caller's buffer in table order (Name highest); the task
// manager's by extra_order (CFFile highest, then TempFile, UserName, HostName, Name, DynaDest,
// DynaDestAttrs).
const std::array<Field<V, R, T>, 15> JobKind::kFields{{
    {.value_name = "", .text = &V::name, .record_text = &R::Name, .extra_text = &T::Name, .extra_order = 4},
    {.value_name = "HostName",
     .text = &V::host_name,
     .record_text = &R::HostName,
     .extra_text = &T::HostName,
     .extra_order = 3},
    {.value_name = "UserName",
     .text = &V::user_name,
     .record_text = &R::UserName,
     .extra_text = &T::UserName,
     .extra_order = 2},
    {.value_name = "FilePath", .text = &V::file_path, .record_text = &R::FilePath},
    {.value_name = "CFFile",
     .text = &V::cf_file,
     .record_text = &R::CFFile,
     .extra_text = &T::CFFile,
     .extra_order = 0},
    {.value_name = store_keys::kDynaDest,
     .text = &V::dyna_dest,
     .record_text = &R::DynaDest,
     .extra_text = &T::DynaDest,
     .extra_order = 5},
    {.value_name = store_keys::kDynaDestAttrs,
     .text = &V::dyna_dest_attrs,
     .record_text = &R::DynaDestAttrs,
     .extra_text = &T::DynaDestAttrs,
     .extra_order = 6},
    {.value_name = "TempFile", .text = &V::temp_file, .extra_text = &T::TempFile, .extra_order = 1},
    {.value_name = "SubmitTime",
     .number = &V::submit_time,
     .record_number = &R::SubmitTime,
     .extra_number = &T::SubmitTime},
    {.value_name = kCompleteTimeValue, .number = &V::complete_time, .record_number = &R::CompleteTime},
    {.value_name = "PrintTime",
     .number = &V::print_time,
     .record_number = &R::PrintTime,
     .extra_number = &T::PrintTime},
    {.value_name = kCompletionStatusValue,
     .number = &V::completion_status,
     .record_number = &R::CompletionStatus,
     .extra_number = &T::CompletionStatus},
    {.value_name = "QueueID", .number = &V::queue_id, .record_number = &R::QueueID, .extra_number = &T::QueueID},
    {.value_name = kHostIdValue, .number = &V::host_id, .record_number = &R::HostID},
    {.value_name = "Copies", .number = &V::copies, .fallback = 1},
}};

}  // namespace spoolcore
