#include "spoolcore/jobs/job_creation.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/unique_fd.h"
#include "spoolcore/jobs/new_job.h"
#include "spoolcore/jobs/spool_copy.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// Spool copies made together at most: each holds a descriptor open until they are flushed.
constexpr std::size_t kMostCopiesTogether = 64;

// A request whose spool copy is on the disk, waiting for its job key.
struct CopiedRequest {
  JobRequest* request;
  JobValues values;
  std::uint32_t tried = 0;  // the key made for it in a shared commit
};

// The first candidate of the next job of a submission: its ids rise in request order.
std::uint32_t first_candidate(const Submission& submission, std::uint32_t last_id) {
  return std::max(submission.now, last_id);
}

// Stores every job in one commit; false when the commit failed. A job that the hive refuses
// inside it keeps the id 0.
bool save_jobs_together(const Submission& submission, std::span<CopiedRequest> copied, std::uint32_t& last_id) {
  reg::RegKey jobs;
  if (!open_jobs_key(jobs)) return false;
  reg::Transaction transaction(jobs);
  if (transaction.status() != reg::Status::Ok) return false;
  std::vector<std::uint32_t> ids;
  std::uint32_t last = last_id;
  for (CopiedRequest& job : copied) {
    ids.push_back(write_new_job(jobs, job.values, first_candidate(submission, last), job.tried));
    if (ids.back() != 0) last = ids.back();
  }
  if (transaction.commit() != reg::Status::Ok) return false;
  for (std::size_t i = 0; i < copied.size(); ++i) copied[i].request->job_id = ids[i];
  last_id = last;
  return true;
}

void save_jobs(const Submission& submission, std::span<CopiedRequest> copied, std::uint32_t& last_id) {
  if (copied.empty()) return;
  reg::clear_last_hive_failure();  // what the hive says from here on is these jobs'
  if (!save_jobs_together(submission, copied, last_id)) {
    // Each on its own, so that what the hive refuses costs only that job; one that the failed
    // commit stored all the same stays as it is. A hive that stayed locked by another process
    // would keep each of them waiting as long again: they fail with the lock named.
    const bool locked = reg::last_hive_failure() == reg::Status::Busy;
    for (CopiedRequest& job : copied) {
      const bool stored = holds_job(job.tried, job.values.temp_file);
      if (stored)
        job.request->job_id = job.tried;
      else if (!locked)
        job.request->job_id = save_new_job(job.values, first_candidate(submission, last_id));
      if (job.request->job_id != 0) last_id = job.request->job_id;
    }
  }
  const std::string failure = hive_failure_text();
  for (CopiedRequest& job : copied) {
    if (job.request->job_id != 0) continue;
    job.request->failure = failure;
    remove_spool_copy(job.values.temp_file);
  }
}

// One group of requests: their spool copies made and flushed together, then their keys.
void create_group(Submission& submission, std::span<JobRequest> group, std::uint32_t& last_id) {
  std::vector<JobRequest*> made;
  std::vector<std::string> paths;
  std::vector<platform::files::UniqueFd> files;
  const std::filesystem::path folder = spool_folder();
  for (JobRequest& request : group) {
    request.job_id = 0;
    std::error_code copy_error;
    auto copy = copy_to_spool_unflushed(request.file_path, folder, &copy_error);
    if (!copy) {
      request.failure = copy_failure_text(request.file_path, copy_error);
      continue;
    }
    made.push_back(&request);
    paths.push_back(copy->path.string());
    files.push_back(std::move(copy->fd));
  }
  if (made.empty()) return;
  const std::vector<std::error_code> flushed = flush_spool_copies(files, folder);
  stamp_submission(submission);
  std::vector<CopiedRequest> copied;
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (flushed[i]) {
      made[i]->failure = spool_copy_failure_text(flushed[i]);
      remove_spool_copy(paths[i]);
      continue;
    }
    copied.push_back(
        {made[i], new_job_values(submission, made[i]->file_path, made[i]->document_name, std::move(paths[i]), 1)});
  }
  save_jobs(submission, copied, last_id);
}

}  // namespace

std::uint32_t create_job(std::string_view file_path, std::uint32_t queue_id, std::string_view document_name,
                         std::uint32_t copies, std::string* failure) {
  std::string ignored_failure;
  std::string& why = failure ? *failure : ignored_failure;
  reg::clear_last_hive_failure();  // what the hive says from here on is this job's
  std::optional<Submission> submission = begin_submission(queue_id, why);
  if (!submission) return 0;

  std::error_code copy_error;
  auto spool_copy = copy_to_spool(file_path, &copy_error);
  if (!spool_copy) {
    why = copy_failure_text(file_path, copy_error);
    return 0;
  }
  stamp_submission(*submission);
  const JobValues values = new_job_values(*submission, file_path, document_name, *spool_copy, copies);
  const std::uint32_t id = save_new_job(values, submission->now);
  if (id == 0) {
    why = hive_failure_text();
    remove_spool_copy(*spool_copy);
  }
  return id;
}

void create_jobs_together(std::uint32_t queue_id, std::span<JobRequest> requests, std::uint32_t after_id) {
  std::string failure;
  std::optional<Submission> submission = begin_submission(queue_id, failure);
  // Files submitted together name their queue themselves: no printer is mapped to it.
  if (!submission) failure = unusable_queue_text(queue_id);
  for (std::size_t first = 0; first < requests.size(); first += kMostCopiesTogether) {
    const std::span<JobRequest> group = requests.subspan(first, std::min(kMostCopiesTogether, requests.size() - first));
    if (submission) {
      create_group(*submission, group, after_id);
      continue;
    }
    for (JobRequest& request : group) {
      request.job_id = 0;
      request.failure = failure;
    }
  }
}

}  // namespace spoolcore
