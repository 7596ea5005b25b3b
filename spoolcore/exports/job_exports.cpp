// The exports that create, delete and annotate jobs.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"
#include "spoolcore/frame/announcements.h"
#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/jobs/job_access.h"
#include "spoolcore/jobs/job_creation.h"
#include "spoolcore/jobs/spool_copy.h"
#include "spoolcore/private/job_submission.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/task_manager/task_manager_control.h"

namespace reg = platform::registry;
using namespace spoolcore;

namespace {

constexpr const char* kCannotTellTaskManagerText = "The task manager cannot be told of the job.";

// A failure's text into the caller's buffer (when there is one), cut to fit with its NUL.
void copy_reason(const std::string& failure, char* reason, std::size_t reason_size) {
  if (reason == nullptr || reason_size == 0) return;
  const std::string_view text = platform::text::within_bytes(failure, reason_size - 1);
  std::memcpy(reason, text.data(), text.size());
  reason[text.size()] = '\0';
}

// The job's key is gone when it cannot be opened any more.
bool job_key_remains(const std::string& key_name) {
  reg::RegKey key;
  const reg::Status status =
      open_user_key(kind_key_prefix(*kind_info(ObjectKind::Job)) + key_name, reg::Access::Read, key);
  return status != reg::Status::NotFound;
}

}  // namespace

extern "C" {

SPOOLCORE_API ResultCode qsaAddJobEx(const char* file_path, uint32_t queue_id, const char* document_name) {
  return qsaAddJobCopies(file_path, queue_id, document_name, 1, nullptr, 0);
}

SPOOLCORE_API ResultCode qsaAddJobCopies(const char* file_path, uint32_t queue_id, const char* document_name,
                                         uint32_t copies, char* reason, uint32_t reason_size) {
  std::string failure;
  const std::uint32_t id = create_job(record_text(file_path), queue_id, record_text(document_name), copies, &failure);
  // The management program refreshes its view of the queue whether or not the job came about;
  // the job stands whether or not it hears of it.
  (void)broadcast_registered(kUiMessage, UI_NOTE_JOB_ADDED, queue_id);
  if (id != 0 && !can_register(kTmMessage)) failure = kCannotTellTaskManagerText;
  if (id == 0 || !failure.empty()) {
    copy_reason(failure, reason, reason_size);
    return ResultCode::Failure;
  }
  wake_task_manager(true);
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaAddJobsTogether(uint32_t queue_id, QsaNewJob* jobs, uint32_t count, uint32_t after_id) {
  if (jobs == nullptr) count = 0;
  std::vector<JobRequest> requests(count);
  for (uint32_t i = 0; i < count; ++i) {
    requests[i].file_path = record_text(jobs[i].file_path);
    requests[i].document_name = record_text(jobs[i].document_name);
  }
  create_jobs_together(queue_id, requests, after_id);
  // As for each job alone: the management program refreshes its view of the queue whether or
  // not the jobs came about, and a job that the task manager cannot be told of fails.
  (void)broadcast_registered(kUiMessage, UI_NOTE_JOB_ADDED, queue_id);
  const bool can_tell = can_register(kTmMessage);
  bool all_made = true, any_made = false;
  for (uint32_t i = 0; i < count; ++i) {
    jobs[i].job_id = requests[i].job_id;
    const bool made = requests[i].job_id != 0;
    jobs[i].result = made && can_tell ? ResultCode::Success : ResultCode::Failure;
    copy_reason(made ? std::string(can_tell ? "" : kCannotTellTaskManagerText) : requests[i].failure, jobs[i].reason,
                sizeof jobs[i].reason);
    all_made = all_made && made && can_tell;
    any_made = any_made || made;
  }
  if (any_made && can_tell) wake_task_manager(true);
  return all_made ? ResultCode::Success : ResultCode::Failure;
}

SPOOLCORE_API ResultCode qsaAddJob(const char* file_path, uint32_t queue_id) {
  return qsaAddJobEx(file_path, queue_id, "");
}

SPOOLCORE_API ResultCode qsaAddJobErr(const char* file_path, uint32_t queue_id, const char* document_name,
                                      const char* text) {
  const std::uint32_t id = create_job(record_text(file_path), queue_id, record_text(document_name));
  qsaSetJobStatus(id, 0, StatusCategory::Progress, static_cast<uint32_t>(ProgressCode::Failed), text);
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaDeleteJob(uint32_t job_id) {
  const RegJob* job = find_job(job_id);
  if (!job) return ResultCode::UnknownObject;
  if (!is_final_state(job->values().completion_status)) return ResultCode::JobNotFinished;
  const std::string key_name = job->key_name();
  const std::string temp_file = job->values().temp_file;

  reg::RegKey jobs;
  if (open_user_key(kind_key_path(*kind_info(ObjectKind::Job)), reg::Access::All, jobs) == reg::Status::Ok)
    jobs.delete_subkey(key_name);
  // A job that stays keeps its spool copy.
  if (job_key_remains(key_name)) return ResultCode::Failure;
  delete_spool_copy(temp_file);
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaSetJobDynamic(uint32_t job_id, const char* destination, uint32_t attributes_flag,
                                          const char* attributes) {
  const RegJob* job = find_job(job_id);
  if (!job) return ResultCode::Success;
  update_job(job->key_name(), [&](JobValues& values) {
    values.dyna_dest = std::string(record_text(destination));
    if ((attributes_flag & 0xFF) != 0) values.dyna_dest_attrs = std::string(record_text(attributes));
    return true;
  });
  return ResultCode::Success;
}

SPOOLCORE_API uint32_t qsaGetJobDynamic(uint32_t job_id, char* buffer, uint32_t size) {
  const RegJob* job = find_job(job_id);
  if (!job || !buffer) return 0;
  const std::string& text = job->values().dyna_dest;
  if (size < text.size() + 1) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<uint32_t>(text.size());
}

}  // extern "C"
