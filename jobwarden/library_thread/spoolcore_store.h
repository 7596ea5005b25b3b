#pragma once
// The job library itself, called on the calling thread.

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

class SpoolcoreStore final : public JobStore {
 public:
  bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                      const std::optional<std::string>& text) override;
  JobsFetch get_jobs() override;
  JobFetch get_job(std::uint32_t job_id) override;
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override;
  bool cancel_job(std::uint32_t job_id) override;
  // One flush of the library for all the writes, whose announcements follow it.
  bool write_together(const std::function<void()>& writes) override;
};

}  // namespace jobwarden
