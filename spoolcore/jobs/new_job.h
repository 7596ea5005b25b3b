#pragma once
// The steps of making a new job that creating one job and creating many together share: the
// queue and the values of the submission, the job key with its values, and the texts that
// say why a job was not made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/registry/registry.h"
#include "spoolcore/store/reg_job.h"

namespace spoolcore {

// Why a job could not be written into the user's hive, from the failure the hive reported on
// this thread since the submission began: locked by another process, damaged (with its file),
// or else not writable by the user or its disk full.
std::string hive_failure_text();

// What the jobs of one submission share.
struct Submission {
  std::uint32_t queue_id = 0;
  std::uint32_t schedule = 0;
  std::uint32_t now = 0;
  std::string user_name;
  std::string host_name;
};

// The queue and its schedule; nothing (and why in `failure`) when the queue is unknown.
[[nodiscard]] std::optional<Submission> begin_submission(std::uint32_t queue_id, std::string& failure);

// Why the queue a submitter named cannot take jobs: it is gone, or its settings cannot be read.
std::string unusable_queue_text(std::uint32_t queue_id);

// The rest of a submission, taken once its spool copies are made: the time, the user, the host.
void stamp_submission(Submission& submission);

JobValues new_job_values(const Submission& submission, std::string_view file_path, std::string_view document_name,
                         std::string spool_copy, std::uint32_t copies);

// The user's Jobs key, made when missing.
[[nodiscard]] bool open_jobs_key(platform::registry::RegKey& jobs);

// Creates the key of a new job below `jobs` and writes its values in one transaction, which
// joins the caller's when there is one (and then undoes only this job when it fails). The id
// is the first free candidate stepping from `start`; `tried` receives the key made. The new
// id, or 0 when the hive failed.
std::uint32_t write_new_job(const platform::registry::RegKey& jobs, const JobValues& values, std::uint32_t start,
                            std::uint32_t& tried);

// A commit that failed after its write (a sync that failed) may have stored the job all the
// same: true when the hive shows the key `id` with this spool copy, and the job then stands.
[[nodiscard]] bool holds_job(std::uint32_t id, const std::string& spool_copy);

// write_new_job in a commit of its own; a job that the hive shows after a failed commit stands.
std::uint32_t save_new_job(const JobValues& values, std::uint32_t start);

std::string spool_copy_failure_text(std::error_code error);
// Why `file_path` could not be copied: the file itself when it cannot be read, else the spool
// folder (spool_copy_failure_text).
std::string copy_failure_text(std::string_view file_path, std::error_code error);

// The copy is ours alone: nobody can refer to it without the job.
void remove_spool_copy(const std::string& path);

}  // namespace spoolcore
