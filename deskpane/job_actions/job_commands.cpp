#include "deskpane/job_actions/job_commands.h"

#include <unordered_map>

#include "spoolcore/spoolcore.h"

namespace deskpane {

namespace {

bool still_going(const JobProgress& progress, std::size_t done, std::size_t total) {
  return !progress || progress(done, total);
}

}  // namespace

bool is_finished(std::uint32_t completion_status) {
  const std::uint32_t state = completion_status & QSA_JOB_STATE_MASK;
  return state == QSA_JOB_PRINTED || state == QSA_JOB_FAILED || state == QSA_JOB_CANCELLED;
}

void cancel_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs, const JobProgress& progress) {
  cache.ReloadJobs();
  std::unordered_map<std::uint32_t, std::uint32_t> states;
  for (const auto& job : cache.JobObjects) states.emplace(job->Id, job->CompletionStatus);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto found = states.find(jobs[i]);
    if (found != states.end() && !is_finished(found->second)) qsaCancelJob(jobs[i]);
    if (!still_going(progress, i + 1, jobs.size())) return;
  }
}

bool delete_jobs(const std::vector<std::uint32_t>& jobs, const JobProgress& progress) {
  bool refused = false;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (qsaDeleteJob(jobs[i]) == ResultCode::JobNotFinished) refused = true;
    if (!still_going(progress, i + 1, jobs.size())) break;
  }
  return refused;
}

bool reprint_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs) {
  cache.ReloadJobs();
  bool refused = false;
  for (std::uint32_t id : jobs) {
    const TcvnJob* job = cache.FindJob(id);
    if (!job || job->FilePath.empty() || !is_finished(job->CompletionStatus)) {
      refused = true;
      continue;
    }
    qsaReprintJob(id, job->HostID);
  }
  return refused;
}

void submit_files(const std::vector<std::string>& paths, std::uint32_t queue) {
  for (const std::string& path : paths) qsaAddJobEx(path.c_str(), queue, path.c_str());
}

void auto_delete_jobs(TcvnObjectMgr& cache, const AutoDeleteSettings& settings, const LocalDateTime& now) {
  cache.ReloadJobs();
  std::vector<AutoDeleteJob> jobs;
  jobs.reserve(cache.JobObjects.size());
  for (const auto& job : cache.JobObjects) jobs.push_back({job->Id, job->CompletionStatus, job->CompleteTime});
  for (std::uint32_t id : jobs_to_auto_delete(jobs, settings, now)) qsaDeleteJob(id);
}

}  // namespace deskpane
