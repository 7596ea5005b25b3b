#pragma once
// Creating a job: the spool copy, a new identifier and the job key with its values.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace spoolcore {

// The new job's id; 0 when no job was created (no such queue, no spool copy, no key), in which
// case no spool copy and no key are left behind, and `failure` (when given) says what is
// wrong and what mends it.
std::uint32_t create_job(std::string_view file_path, std::uint32_t queue_id, std::string_view document_name,
                         std::uint32_t copies = 1, std::string* failure = nullptr);

// One file of create_jobs_together: what create_job takes, and what became of it.
struct JobRequest {
  std::string_view file_path;
  std::string_view document_name;
  std::uint32_t job_id = 0;  // the new job; 0 when none was made (no spool copy and no key left)
  std::string failure;       // then what is wrong and what mends it
};

// As create_job for each file, in one queue, with the writes that make the jobs durable shared:
// the spool copies reach the disk together, and then the job keys in one commit, so that no
// job is ever stored before its spool copy. The jobs' ids rise in the order of the requests,
// above `after_id` where they can (the last job of an earlier call), so that the jobs are
// fetched in that order.
void create_jobs_together(std::uint32_t queue_id, std::span<JobRequest> requests, std::uint32_t after_id = 0);

}  // namespace spoolcore
