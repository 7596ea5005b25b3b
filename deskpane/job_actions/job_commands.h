#pragma once
// The job actions over the shared library. Each takes the job ids of the selection in list
// order and tells whether the library refused one of them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deskpane/cache/object_manager.h"
#include "deskpane/job_actions/auto_delete.h"

namespace deskpane {

inline constexpr const char* kDeleteRefusedText =
    "Unable to delete one or more jobs.  Make sure jobs are cancelled, or finished before deleting.";
inline constexpr const char* kReprintRefusedText =
    "Unable to reprint one or more jobs.  Make sure jobs are cancelled, finished or failed before reprinting.  "
    "\n\nJobs may also fail if the associated file is missing.";

// Told after each job how many of how many are done; false stops the work there.
using JobProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Printed, Failed and Cancelled: nothing more happens to the job.
bool is_finished(std::uint32_t completion_status);

// Cancels the jobs that are not finished yet, as the cache's reloaded jobs show them: a job
// that has printed or failed keeps its outcome, its completion time and its destination.
void cancel_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs, const JobProgress& progress = {});
// True when a job was not finished (the library refused to delete it).
bool delete_jobs(const std::vector<std::uint32_t>& jobs, const JobProgress& progress = {});
// Reprints the printed, failed and cancelled jobs that have a file, each on the host the
// library recorded for it. Reloads the cache's jobs first, so that no host shown in place of
// a missing one is sent. True when a job was refused.
bool reprint_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs);
// Each file as a job of the queue, its full path as the document name.
void submit_files(const std::vector<std::string>& paths, std::uint32_t queue);
// Deletes what the automatic deletion chooses among the cache's reloaded jobs.
void auto_delete_jobs(TcvnObjectMgr& cache, const AutoDeleteSettings& settings, const LocalDateTime& now);

}  // namespace deskpane
