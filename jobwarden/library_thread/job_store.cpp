#include "jobwarden/library_thread/job_store.h"

#include <unordered_set>

namespace jobwarden {

// In one part: the records, then the pending jobs among which they are not.
void JobStore::read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) {
  if (wanted && !wanted()) return;
  JobsFetch fetch = get_jobs();
  const std::optional<std::vector<std::uint32_t>> pending = pending_job_ids();
  JobsSlice read;
  read.last = true;
  read.status = fetch.status;
  if (pending) read.left_out = *pending;
  if (fetch.status != FetchStatus::Ok) {
    read.pending_unknown = !pending;
  } else {
    std::unordered_set<std::uint32_t> fetched;
    for (const TmJobData& job : fetch.jobs) fetched.insert(job.id);
    std::erase_if(read.left_out, [&fetched](std::uint32_t id) { return fetched.contains(id); });
    read.jobs = std::move(fetch.jobs);
  }
  (void)slice(std::move(read));  // the last part: nothing follows it
}

}  // namespace jobwarden
