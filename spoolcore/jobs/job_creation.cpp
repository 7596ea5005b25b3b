#include "spoolcore/jobs/job_creation.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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
#include "spoolcore/store/reg_job.h"
#include "spoolcore/store/reg_object_store.h"
#include "spoolcore/store/reg_queue.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// Candidates tried before giving up; each collision costs one step.
constexpr int kMaxCandidates = 100000;

std::string submitting_user_name() {
  return platform::identity::user_name(library_user()).value_or("<DEFAULT>");
}

// Creates the key of a new job and writes its values in one transaction. The key is created
// only when no key of that name exists yet, so a submitter in another process that chose the
// same candidate at the same moment makes this one take the next.
std::uint32_t save_new_job(const JobValues& values, std::uint32_t now) {
  reg::RegKey jobs;
  if (create_user_key(kind_key_path(*kind_info(ObjectKind::Job)), jobs) != reg::Status::Ok) return 0;
  reg::Transaction transaction(jobs);
  if (transaction.status() != reg::Status::Ok) return 0;

  thread_local IdentSteps steps;
  std::uint32_t candidate = now;
  reg::RegKey key;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kMaxCandidates) return 0;
    candidate += steps.next();
    if (candidate == 0 || candidate == 0xFFFFFFFFu) continue;
    reg::Status status = jobs.create_new(key_name_of_ident(candidate), key);
    if (status == reg::Status::Ok) break;
    if (status != reg::Status::AccessDenied) return 0;  // not a collision: the hive failed
  }
  RegJob job(candidate, values, process_state().interface_version);
  if (!job.write_values(key)) return 0;
  return transaction.commit() == reg::Status::Ok ? candidate : 0;
}

std::string queue_missing_text(std::uint32_t queue_id) {
  char id[9];
  std::snprintf(id, sizeof id, "%.8X", queue_id);
  return std::string("The printer is mapped to a Pellanor queue that no longer exists (") + id +
         "): map the printer to one of your queues again with the printer wizard of the Pellanor Status window, "
         "then print again.";
}

std::string spool_copy_failure_text(std::error_code error) {
  std::filesystem::path folder = spool_folder();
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

}  // namespace

std::uint32_t create_job(std::string_view file_path, std::uint32_t queue_id, std::string_view document_name,
                         std::uint32_t copies, std::string* failure) {
  std::string ignored_failure;
  std::string& why = failure ? *failure : ignored_failure;
  RegObjectStore* store = object_store();
  if (!store) {
    why = "The job library is not initialised.";
    return 0;
  }
  const auto* queue = static_cast<const RegQueue*>(store->find_stored_object(ObjectKind::Queue, queue_id));
  if (!queue) {
    why = queue_missing_text(queue_id);
    return 0;
  }
  const std::uint32_t schedule = queue->schedule();

  std::error_code copy_error;
  auto spool_copy = copy_to_spool(file_path, &copy_error);
  if (!spool_copy) {
    why = spool_copy_failure_text(copy_error);
    return 0;
  }

  const auto now = static_cast<std::uint32_t>(platform::clock::system_clock().wall_seconds());
  JobValues values;
  values.name = std::string(document_name);
  values.submit_time = now;
  values.complete_time = 0;
  values.print_time = print_time_of(schedule, now);
  values.completion_status = static_cast<std::uint32_t>(JobState::Submitted);
  values.queue_id = queue_id;
  values.host_id = 0;
  values.user_name = submitting_user_name();
  values.host_name = read_host_name();
  values.file_path = std::string(file_path);
  values.temp_file = *spool_copy;
  values.copies = copies == 0 ? 1 : copies;

  const std::uint32_t id = save_new_job(values, now);
  if (id == 0) {
    why =
        "The job could not be written into the user's Pellanor settings (registry hive): the hive or its "
        "folder is not writable by the user, or its disk is full. Mend that (pellanor-reg query HKCU shows "
        "whether the hive opens), then print again.";
    // The copy is ours alone: nobody can refer to it without the job.
    std::error_code ignored;
    std::filesystem::remove(*spool_copy, ignored);
  }
  return id;
}

}  // namespace spoolcore
