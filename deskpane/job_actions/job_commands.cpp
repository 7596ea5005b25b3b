/*
 * Runs the job commands against the shared library. Cancel and reprint return nothing of their
 * own, so their outcome is judged by reloading the cache's jobs afterwards. Cancel and delete walk
 * the selection in order, call the optional progress callback after every job and stop when it
 * answers false.
 */
#include "deskpane/job_actions/job_commands.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "spoolcore/private/job_submission.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {

namespace {

// An empty callback means nobody watches, so the work always goes on.
bool still_going(const JobProgress& progress, std::size_t done, std::size_t total) {
  return !progress || progress(done, total);
}

// The jobs' states as the library holds them now.
std::unordered_map<std::uint32_t, std::uint32_t> states_now(TcvnObjectMgr& cache) {
  // Reloading first makes the states reflect the library rather than an older snapshot; for a
  // duplicate id only the first job's state is kept.
  cache.ReloadJobs();
  std::unordered_map<std::uint32_t, std::uint32_t> states;
  for (const auto& job : cache.JobObjects) states.emplace(job->Id, job->CompletionStatus);
  return states;
}

// How many of the jobs the library still holds in a state that `changed` does not accept.
template <class Changed>
std::size_t unchanged(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs, Changed changed) {
  // An empty list returns 0 without reloading the cache.
  if (jobs.empty()) return 0;
  const auto states = states_now(cache);
  std::size_t count = 0;
  for (std::uint32_t id : jobs) {
    const auto found = states.find(id);
    // A job the library no longer holds is not counted, so a job deleted meanwhile is never
    // reported as failed.
    if (found != states.end() && !changed(found->second)) ++count;
  }
  return count;
}

}  // namespace

bool is_finished(std::uint32_t completion_status) {
  // Masking drops flag bits such as the warnings flag, so a printed job with warnings still counts
  // as finished.
  const std::uint32_t state = completion_status & QSA_JOB_STATE_MASK;
  return state == QSA_JOB_PRINTED || state == QSA_JOB_FAILED || state == QSA_JOB_CANCELLED;
}

std::string store_failure_text(const std::string& verb, std::size_t jobs) {
  // Example: verb "cancel" and 3 gives "Unable to cancel 3 jobs. " followed by the store text; 1
  // gives "1 job. ".
  return "Unable to " + verb + " " + std::to_string(jobs) + (jobs == 1 ? " job. " : " jobs. ") + kStoreUnwritableText;
}

// The library notes a cancel without telling whether the store took it: the states afterwards
// tell.
JobCommandOutcome cancel_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs,
                              const JobProgress& progress) {
  const auto states = states_now(cache);
  std::vector<std::uint32_t> sent;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto found = states.find(jobs[i]);
    // Finished jobs and ids the library does not hold are skipped, but the progress count still
    // includes them.
    if (found != states.end() && !is_finished(found->second)) {
      qsaCancelJob(jobs[i]);
      sent.push_back(jobs[i]);
    }
    // Stopping ends the loop after the job in hand, so jobs already sent stay cancelled.
    if (!still_going(progress, i + 1, jobs.size())) break;
  }
  // Never refused; failed is the number of sent jobs that the reloaded states still show as not
  // finished.
  return {false, unchanged(cache, sent, is_finished)};
}

JobCommandOutcome delete_jobs(const std::vector<std::uint32_t>& jobs, const JobProgress& progress) {
  JobCommandOutcome outcome;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const ResultCode result = qsaDeleteJob(jobs[i]);
    if (result == ResultCode::JobNotFinished) outcome.refused = true;
    if (result == ResultCode::Failure) ++outcome.failed;
    if (!still_going(progress, i + 1, jobs.size())) break;
  }
  return outcome;
}

JobCommandOutcome reprint_jobs(TcvnObjectMgr& cache, const std::vector<std::uint32_t>& jobs) {
  cache.ReloadJobs();
  JobCommandOutcome outcome;
  std::vector<std::uint32_t> sent;
  for (std::uint32_t id : jobs) {
    const TcvnJob* job = cache.FindJob(id);
    // A missing job, one without a file, or one still under way sets refused; the other jobs are
    // still reprinted.
    if (!job || job->FilePath.empty() || !is_finished(job->CompletionStatus)) {
      outcome.refused = true;
      continue;
    }
    // The host comes from the freshly reloaded job, not from what the list showed.
    qsaReprintJob(id, job->HostID);
    sent.push_back(id);
  }
  // A reprinted job starts again; one still finished kept its old state.
  outcome.failed = unchanged(cache, sent, [](std::uint32_t state) { return !is_finished(state); });
  return outcome;
}

std::vector<std::string> submit_files(const std::vector<std::string>& paths, std::uint32_t queue) {
  std::vector<std::string> failures;
  for (const std::string& path : paths) {
    // Zeroed so that when the library writes no reason, the first byte is 0 and the default text
    // is used.
    std::array<char, 512> reason{};
    // The path serves as both the file and the document name, with one copy; a success adds no
    // line.
    if (qsaAddJobCopies(path.c_str(), queue, path.c_str(), 1, reason.data(), reason.size()) == ResultCode::Success)
      continue;
    const std::string why = reason[0] ? reason.data() : "no job could be made of it.";
    failures.push_back("\"" + path + "\" was not printed: " + why);
  }
  return failures;
}

std::string queue_delete_question(const std::string& queue_name, std::size_t jobs) {
  std::string text = "Delete Virtual Printer " + queue_name + "?";
  // With 0 jobs, neither sentence is added and the question stands alone.
  if (jobs == 1) text += "\n\nIts print job is deleted with it (cancelled first when it has not finished).";
  if (jobs > 1) {
    text +=
        "\n\nIts " + std::to_string(jobs) + " print jobs are deleted with it (those not finished are cancelled first).";
  }
  return text;
}

std::size_t jobs_of_queue(TcvnObjectMgr& cache, std::uint32_t queue) {
  cache.ReloadJobs();
  // Counting after a reload includes jobs added or deleted since the list was drawn.
  return static_cast<std::size_t>(std::count_if(cache.JobObjects.begin(), cache.JobObjects.end(),
                                                [queue](const auto& job) { return job->QueueID == queue; }));
}

void auto_delete_jobs(TcvnObjectMgr& cache, const AutoDeleteSettings& settings, const LocalDateTime& now) {
  cache.ReloadJobs();
  std::vector<AutoDeleteJob> jobs;
  jobs.reserve(cache.JobObjects.size());
  // The deletion rule chooses from this snapshot of id, state and completion time; the results of
  // the deletes are not checked.
  for (const auto& job : cache.JobObjects) jobs.push_back({job->Id, job->CompletionStatus, job->CompleteTime});
  for (std::uint32_t id : jobs_to_auto_delete(jobs, settings, now)) qsaDeleteJob(id);
}

}  // namespace deskpane
