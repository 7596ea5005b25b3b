/*
 * Builds and stores new jobs. begin_submission needs a loaded store and the queue, whose schedule
 * it takes; stamp_submission adds the time, user and host; new_job_values turns these into a job's
 * values; write_new_job or save_new_job picks a free id and writes the key in a transaction.
 * holds_job tells whether a key already holds a given spool copy, so that a commit which reported
 * failure but stored the job is not stored twice. The remaining functions build failure texts and
 * remove spool copies.
 */
#include "spoolcore/jobs/new_job.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/clock/clock.h"
#include "platform/identity/names.h"
#include "spoolcore/frame/installed_program.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/jobs/print_time.h"
#include "spoolcore/jobs/spool_copy.h"
#include "spoolcore/store/object_ident.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_object_store.h"
#include "spoolcore/store/reg_queue.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// Candidates tried before giving up; each collision costs one step.
constexpr int kMaxCandidates = 100000;

// When the library's user has no name, "<DEFAULT>" is used.
std::string submitting_user_name() { return platform::identity::user_name(library_user()).value_or("<DEFAULT>"); }

std::string queue_missing_text(std::uint32_t queue_id) {
  // Nine bytes hold the eight hex digits of the id and the NUL; %.8X zero-pads, so 0x1A gives
  // 0000001A.
  char id[9];
  std::snprintf(id, sizeof id, "%.8X", queue_id);
  return std::string("The printer is mapped to a Pellanor queue that no longer exists (") + id +
         "): map the printer to one of your queues again with the printer wizard of the Pellanor Status window, "
         "then print again.";
}

}  // namespace

std::string unusable_queue_text(std::uint32_t queue_id) {
  char id[9];
  std::snprintf(id, sizeof id, "%.8X", queue_id);
  return std::string("The Pellanor queue ") + id +
         " no longer exists, or its settings cannot be read (pellanor-reg query "
         "HKCU\\Software\\Corvane\\Pellanor\\Queues\\" +
         id + " shows them).";
}

std::optional<Submission> begin_submission(std::uint32_t queue_id, std::string& failure) {
  RegObjectStore* store = object_store();
  if (!store) {
    failure = "The job library is not initialised.";
    return std::nullopt;
  }
  const auto* queue = static_cast<const RegQueue*>(store->find_stored_object(ObjectKind::Queue, queue_id));
  if (!queue) {
    failure = queue_missing_text(queue_id);
    return std::nullopt;
  }
  Submission submission;
  submission.queue_id = queue_id;
  submission.schedule = queue->schedule();
  return submission;
}

void stamp_submission(Submission& submission) {
  submission.now = static_cast<std::uint32_t>(platform::clock::system_clock().wall_seconds());
  submission.user_name = submitting_user_name();
  submission.host_name = read_host_name();
}

JobValues new_job_values(const Submission& submission, std::string_view file_path, std::string_view document_name,
                         std::string spool_copy, std::uint32_t copies) {
  JobValues values;
  values.name = std::string(document_name);
  values.submit_time = submission.now;
  values.complete_time = 0;
  values.print_time = print_time_of(submission.schedule, submission.now);
  values.completion_status = static_cast<std::uint32_t>(JobState::Submitted);
  values.queue_id = submission.queue_id;
  values.host_id = 0;
  values.user_name = submission.user_name;
  values.host_name = submission.host_name;
  values.file_path = std::string(file_path);
  values.temp_file = std::move(spool_copy);
  // A copy count of zero is stored as one.
  values.copies = copies == 0 ? 1 : copies;
  return values;
}

bool open_jobs_key(reg::RegKey& jobs) {
  return create_user_key(kind_key_path(*kind_info(ObjectKind::Job)), jobs) == reg::Status::Ok;
}

std::uint32_t write_new_job(const reg::RegKey& jobs, const JobValues& values, std::uint32_t start,
                            std::uint32_t& tried) {
  // tried is reset first, so a failure before any key is made reports 0, which holds_job never
  // matches.
  tried = 0;
  reg::Transaction transaction(jobs);
  if (transaction.status() != reg::Status::Ok) return 0;

  // The key is created only when no key of that name exists yet, so a submitter in another
  // process that chose the same candidate at the same moment makes this one take the next.
  thread_local IdentSteps steps;
  std::uint32_t candidate = start;
  reg::RegKey key;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kMaxCandidates) return 0;
    // The candidate advances by steps.next() before each try, so start itself is never used; steps
    // is kept per thread and lasts across calls.
    candidate += steps.next();
    // 0 is the "no job" result, so it is never used as an id; when candidate wraps around it
    // simply keeps trying.
    if (candidate == 0 || candidate == 0xFFFFFFFFu) continue;
    reg::Status status = jobs.create_new(key_name_of_ident(candidate), key);
    if (status == reg::Status::Ok) break;
    if (status != reg::Status::AccessDenied) return 0;  // not a collision: the hive failed
  }
  // tried is set before the writes and the commit, so a caller can use holds_job to check whether
  // a commit that reported failure stored the job anyway.
  tried = candidate;
  RegJob job(candidate, values, process_state().interface_version);
  if (!job.write_values(key)) return 0;
  return transaction.commit() == reg::Status::Ok ? candidate : 0;
}

bool holds_job(std::uint32_t id, const std::string& spool_copy) {
  reg::RegKey key;
  // Id 0 never names a job, so it answers false without opening a key.
  if (id == 0 || open_user_key(job_key_path(id), reg::Access::Read, key) != reg::Status::Ok) return false;
  std::string temp_file;
  // The key must carry this very spool copy in TempFile; a key of the same id made for another job
  // does not count.
  return key.get_string("TempFile", temp_file) == reg::Status::Ok && temp_file == spool_copy;
}

std::uint32_t save_new_job(const JobValues& values, std::uint32_t start) {
  reg::RegKey jobs;
  if (!open_jobs_key(jobs)) return 0;
  std::uint32_t tried = 0;
  const std::uint32_t id = write_new_job(jobs, values, start, tried);
  // On failure, the id tried is returned when its key holds this spool copy. For example,
  // write_new_job returns 0 after trying 42, but key 42 has this TempFile, so 42 is returned.
  return id != 0 || !holds_job(tried, values.temp_file) ? id : tried;
}

std::string hive_failure_text() {
  const std::string lead = "The job could not be written into the user's Pellanor settings (registry hive): ";
  // The text follows the last failure the hive recorded, which callers clear before their writes.
  switch (reg::last_hive_failure()) {
    case reg::Status::Busy:
      return lead + reg::status_message(reg::Status::Busy) +
             ". Print again once that process has let it go (pellanor-reg query HKCU shows whether the hive opens).";
    case reg::Status::BadDatabase:
      return lead + reg::status_message(reg::Status::BadDatabase) +
             ". Mend or move that file aside (pellanor-reg query HKCU shows whether the hive opens), then print again.";
    default:
      return lead +
             "the hive or its folder is not writable by the user, or its disk is full. Mend that (pellanor-reg "
             "query HKCU shows whether the hive opens), then print again.";
  }
}

std::string copy_failure_text(std::string_view file_path, std::error_code error) {
  // If the source cannot be opened for reading, the fault lies with the file; otherwise it is put
  // down to the spool folder.
  if (!std::ifstream(std::filesystem::path(file_path), std::ios::binary))
    return "The file " + std::string(file_path) + " cannot be read (" +
           (error ? error.message() : std::string("unknown error")) + ").";
  return spool_copy_failure_text(error);
}

std::string spool_copy_failure_text(std::error_code error) {
  std::filesystem::path folder = spool_folder();
  // For example, "/var/spool/x/" has an empty filename, so its parent "/var/spool/x" is what the
  // text shows.
  if (folder.has_parent_path() && !folder.has_filename()) folder = folder.parent_path();  // no trailing "/"
  if (folder.empty())
    return "No spool folder is known (TargetDir is not set): the administrator installs Pellanor again.";
  std::error_code ignored;
  if (!std::filesystem::is_directory(folder, ignored))
    return "The spool folder " + folder.string() +
           " does not exist: the administrator makes it (owner root, mode 1733) or installs Pellanor again.";
  if (error == std::errc::no_space_on_device || error.value() == EDQUOT)
    return "The spool folder " + folder.string() + " is full: free space on its disk, then print again.";
  return "The document could not be copied into the spool folder " + folder.string() + " (" +
         (error ? error.message() : std::string("unknown error")) +
         "): the administrator checks that the folder is root's with mode 1733.";
}

void remove_spool_copy(const std::string& path) {
  std::error_code ignored;
  // Errors go to ignored, so a copy that is already gone or cannot be removed raises nothing.
  std::filesystem::remove(path, ignored);
}

}  // namespace spoolcore
