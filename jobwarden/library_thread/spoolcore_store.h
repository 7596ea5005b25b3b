#pragma once
// The job library itself, called on the calling thread.

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

// The count of transformations of the job's queue, as a session would ask it: none for a job or
// queue the library does not know; nothing when the library could not say.
[[nodiscard]] std::optional<std::uint32_t> read_transformation_count(std::uint32_t job);

class SpoolcoreStore final : public JobStore {
 public:
  [[nodiscard]] bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                    const std::optional<std::string>& text) override;
  [[nodiscard]] bool set_counted_entries(std::uint32_t job, const CountedEntries& counted) override;
  JobsFetch get_jobs() override;
  void read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) override;
  JobFetch get_job(std::uint32_t job_id) override;
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> pending_job_ids() override;
  [[nodiscard]] bool cancel_job(std::uint32_t job_id) override;
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t job_id) override;
  [[nodiscard]] std::optional<QueueDestinations> read_queue_destinations(std::uint32_t queue_id) override;
  [[nodiscard]] bool set_queue_destinations(std::uint32_t queue_id, const std::string& listed) override;
  // One flush of the library for all the writes, whose announcements follow it.
  [[nodiscard]] bool write_together(const std::function<void()>& writes) override;

 private:
  // Records in the first part of a read, and in each part after it.
  static constexpr std::size_t kFirstReadPart = 16;
  static constexpr std::size_t kReadPart = 256;
};

}  // namespace jobwarden
