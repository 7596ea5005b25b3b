/*
 * Builds the job list's rows for one queue from the object cache. jobs_newest_first collects the
 * queue's jobs, and job_row fills in each one's texts and image from its CompletionStatus through
 * state_look. For Printed jobs job_row also adds the completion time and destination, and it
 * writes a host into the cached job when the job had none. comes_before gives a total order: it
 * compares the chosen column first, then submission seconds, then job id.
 */
#include "deskpane/status_window/job_rows.h"

#include <algorithm>
#include <tuple>

#include "deskpane/job_actions/job_commands.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

struct StateLook {
  const char* word;
  int image;
  int image_with_warnings;
};

StateLook state_look(std::uint32_t completion_status) {
  // Only the masked state bits pick the entry; an unknown state gives an empty word with images 0
  // and 4.
  switch (completion_status & QSA_JOB_STATE_MASK) {
    case QSA_JOB_STARTED: return {"Started", 0, 4};
    case QSA_JOB_QUEUED: return {"Queued", 1, 5};
    case QSA_JOB_PRINTING: return {"Printing", 1, 5};
    case QSA_JOB_PRINTED: return {"Printed", 2, 2};
    case QSA_JOB_FAILED: return {"Failed", 3, 3};
    case QSA_JOB_SUBMITTED: return {"Submitted", 0, 4};
    case QSA_JOB_CANCELLED: return {"Cancelled", 9, 9};
    default: return {"", 0, 4};
  }
}

// The host's name by the job's HostID: a host, else a destination's host.
std::optional<std::string> destination_text(const TcvnObjectMgr& cache, std::uint32_t host_id) {
  // The id is tried as a host first, then as a destination whose Host is looked up; when neither
  // is found there is no text.
  if (const TcvnHost* host = cache.FindHost(host_id)) return host->Name;
  if (const TcvnDestination* destination = cache.FindDestination(host_id)) {
    if (const TcvnHost* host = cache.FindHost(destination->Host)) return host->Name;
  }
  return std::nullopt;
}

// Newest first; among jobs of one second the later enumerated (the higher id) first.
std::vector<TcvnJob*> jobs_newest_first(const TcvnObjectMgr& cache, std::uint32_t queue) {
  std::vector<TcvnJob*> jobs;
  // The reverse walk plus a stable sort keeps ties in reverse enumeration order: A(10s), B(10s),
  // C(12s) enumerated in that order come out as C, B, A.
  for (auto it = cache.JobObjects.rbegin(); it != cache.JobObjects.rend(); ++it) {
    if ((*it)->QueueID == queue) jobs.push_back(it->get());
  }
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const TcvnJob* a, const TcvnJob* b) { return a->submit_seconds > b->submit_seconds; });
  return jobs;
}

// A path's last part; anything else as it is.
std::string shown_name(const std::string& caption) {
  const std::size_t slash = caption.find_last_of('/');
  // A caption with no slash or ending in a slash stays whole: "dir/" stays "dir/", while "a/b.txt"
  // shows "b.txt".
  if (slash == std::string::npos || slash + 1 == caption.size()) return caption;
  return caption.substr(slash + 1);
}

// -1, 0 or 1 as a's value in the column is below, equal to or above b's.
template <class T>
int compared(const T& a, const T& b) {
  // Only operator< is needed, so tuples and optionals compare here just as plain values do.
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_in_column(const JobRow& a, const JobRow& b, int column) {
  switch (column) {
    // The full caption breaks ties between equal file names from different folders.
    case kNameColumn: return compared(std::tie(a.shown, a.caption), std::tie(b.shown, b.caption));
    case kStatusColumn: return compared(a.status, b.status);
    case kScheduledColumn: return compared(a.scheduled, b.scheduled);
    case kCompletedColumn: return compared(a.completed, b.completed);  // none before any time
    case kDestinationColumn: return compared(a.destination, b.destination);
    // Started, like any unknown column, compares equal here, so the submission tie-break alone
    // orders it.
    default: return 0;
  }
}

}  // namespace

std::string job_state_word(std::uint32_t completion_status) { return state_look(completion_status).word; }

int job_state_image(std::uint32_t completion_status) {
  const StateLook look = state_look(completion_status);
  // The warnings bit picks the second image; Printed, Failed and Cancelled show the same image
  // either way.
  return (completion_status & QSA_JOB_WARNINGS) ? look.image_with_warnings : look.image;
}

const TcvnJob* newest_job(const TcvnObjectMgr& cache) {
  const TcvnJob* newest = nullptr;
  for (const auto& job : cache.JobObjects) {
    // Using >= means that among jobs of equal seconds the one later in JobObjects wins.
    if (!newest || job->submit_seconds >= newest->submit_seconds) newest = job.get();
  }
  return newest;
}

bool comes_before(const JobRow& a, const JobRow& b, const JobOrder& order) {
  int c = compare_in_column(a, b, order.column);
  // Rows equal in the column fall back to submission, then id: at the same second, id 4 comes
  // before id 9 when ascending.
  if (c == 0) c = compared(std::tie(a.submit_seconds, a.job_id), std::tie(b.submit_seconds, b.job_id));
  // Descending flips the tie-break too, and a row never comes before itself in either direction.
  return order.ascending ? c < 0 : c > 0;
}

JobRow job_row(TcvnObjectMgr& cache, TcvnJob& job, std::uint32_t queue) {
  JobRow row;
  row.job_id = job.Id;
  // An empty document name falls back to the file path.
  row.caption = job.Name.empty() ? job.FilePath : job.Name;
  row.shown = shown_name(row.caption);
  row.submit_seconds = job.submit_seconds;
  row.status = job_state_word(job.CompletionStatus);
  row.started = job.SubmitTime;
  row.scheduled = job.PrintTime;
  row.image = job_state_image(job.CompletionStatus);
  row.finished = is_finished(job.CompletionStatus);
  // Only Printed jobs get a completion time and a destination; for all others both stay empty.
  if ((job.CompletionStatus & QSA_JOB_STATE_MASK) == QSA_JOB_PRINTED) {
    row.completed = job.CompleteTime;
    if (job.HostID == 0) {
      const TcvnQueue* owner = cache.FindQueue(queue);
      // The cached job keeps this host, so later rows skip this step; a missing queue stores 0.
      job.SetHostID(owner ? owner->DestinationAt(0) : 0);
    }
    row.destination = destination_text(cache, job.HostID);
  }
  return row;
}

std::vector<JobRow> job_rows(TcvnObjectMgr& cache, std::uint32_t queue) {
  std::vector<JobRow> rows;
  for (TcvnJob* listed : jobs_newest_first(cache, queue)) rows.push_back(job_row(cache, *listed, queue));
  return rows;
}

}  // namespace deskpane
