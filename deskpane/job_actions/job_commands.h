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

// Why a change the library was asked for did not happen: it could not write the user's store.
inline constexpr const char* kStoreUnwritableText =
    "Pellanor could not change its stored jobs and queues: the settings store may be read-only or the disk full.";

// "Unable to <verb> 1 job." / "... 3 jobs.", followed by kStoreUnwritableText.
std::string store_failure_text(const std::string& verb, std::size_t jobs);

// Told after each job how many of how many are done; false stops the work there.
using JobProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Printed, Failed and Cancelled: nothing more happens to the job.
[[nodiscard]] bool is_finished(std::uint32_t completion_status);

// What came of a command: jobs the library refused for their state, and jobs it took but could
// not change (the store failed).
struct JobCommandOutcome {
  bool refused = false;
  std::size_t failed = 0;
};

// Cancels the jobs that are not finished yet, as the cache's reloaded jobs show them: a job
// that has printed or failed keeps its outcome, its completion time and its destination. A job
// that is not Cancelled afterwards counts as failed.
JobCommandOutcome cancel_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs,
                              const JobProgress& progress = {});
// Refused: a job was not finished (the library refused to delete it).
JobCommandOutcome delete_jobs(const std::vector<std::uint32_t>& jobs, const JobProgress& progress = {});
// Reprints the printed, failed and cancelled jobs that have a file, each on the host the
// library recorded for it. Reloads the cache's jobs first, so that no host shown in place of
// a missing one is sent. A job still finished afterwards counts as failed.
JobCommandOutcome reprint_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs);
// Each file as a job of the queue, its full path as the document name. One line for each file
// that became no job, with the library's reason.
std::vector<std::string> submit_files(const std::vector<std::string>& paths, std::uint32_t queue);
// "Delete Virtual Printer <name>?", naming the queue's jobs that go with it when it has any.
std::string queue_delete_question(const std::string& queue_name, std::size_t jobs);
// How many jobs of the queue the library holds now (the cache's jobs reloaded).
std::size_t jobs_of_queue(TcvnObjectMgr& cache, std::uint32_t queue);
// Deletes what the automatic deletion chooses among the cache's reloaded jobs.
void auto_delete_jobs(TcvnObjectMgr& cache, const AutoDeleteSettings& settings, const LocalDateTime& now);

}  // namespace deskpane
