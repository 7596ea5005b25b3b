/*
 * Reports a failed start: the reason goes to stderr and, in a new library session, into each
 * pending job's status as a warning; the caller ends with the returned code.
 */
#include "jobwarden/app/setup_failure.h"

#include <cstdio>

#include "common/status_messages.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "platform/registry/status_error.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden {

int report_set_up_failure(const std::string& why) {
  std::fprintf(stderr, "jobwarden: The task manager cannot start: %s\n", why.c_str());
  qsaInitialize(QSA_API_VERSION);
  SpoolcoreStore library;
  // When the pending job ids cannot be read, no job is marked.
  if (auto waiting = library.pending_job_ids())
    for (std::uint32_t job : *waiting)
      // Best effort on the way out: a job whose status cannot be written keeps waiting.
      (void)library.set_job_status(job, 0, QSA_CATEGORY_WARNING, pellanor::common::msg::kTaskManagerCannotStart, why);
  qsaDeInitialize();
  return kSetUpFailedExitCode;
}

std::string runtime_folder_failure(const std::error_code& ec) {
  // A registry status error names the hive; any other error names the runtime folder.
  if (platform::registry::is_status_error(ec))
    return "the user's settings (registry hive) cannot be used (" + ec.message() + ")";
  return "its runtime folder cannot be used (" + ec.message() + ")";
}

}  // namespace jobwarden
