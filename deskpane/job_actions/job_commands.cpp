#include "deskpane/job_actions/job_commands.h"

#include "spoolcore/spoolcore.h"

namespace deskpane {

void cancel_jobs(const std::vector<std::uint32_t>& jobs) {
  for (std::uint32_t job : jobs) qsaCancelJob(job);
}

bool delete_jobs(const std::vector<std::uint32_t>& jobs) {
  bool refused = false;
  for (std::uint32_t job : jobs) {
    if (qsaDeleteJob(job) == ResultCode::JobNotFinished) refused = true;
  }
  return refused;
}

bool reprint_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs) {
  cache.ReloadJobs();
  bool refused = false;
  for (std::uint32_t id : jobs) {
    const TcvnJob* job = cache.FindJob(id);
    const std::uint32_t state = job ? (job->CompletionStatus & QSA_JOB_STATE_MASK) : 0;
    const bool finished = state == QSA_JOB_PRINTED || state == QSA_JOB_FAILED || state == QSA_JOB_CANCELLED;
    if (!job || job->FilePath.empty() || !finished) {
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
