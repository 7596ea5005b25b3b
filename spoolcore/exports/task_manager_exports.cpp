// The exports that find, start and address the task manager.

#include "platform/identity/credentials.h"
#include "spoolcore/frame/installed_program.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/task_manager/task_manager_process.h"

using namespace spoolcore;

extern "C" {

// Returns 1 and stores the pid when a task manager is found and process_id is not null; returns 0
// when none is found.
SPOOLCORE_API int32_t qsaIsTMRunning(uint32_t* process_id) {
  auto pid = running_task_manager();
  if (!pid) return 0;
  if (process_id) *process_id = static_cast<uint32_t>(*pid);
  return 1;
}

// Searches only for TargetDir/<image_name> run by the library's user; a null name gives 0.
SPOOLCORE_API int32_t qsaEnumProcs(uint32_t* process_id, const char* image_name) {
  if (!image_name) return 0;
  auto pid = find_installed_process(image_name);
  if (!pid) return 0;
  if (process_id) *process_id = static_cast<uint32_t>(*pid);
  return 1;
}

// Reports Success whether or not a start was needed or worked.
SPOOLCORE_API ResultCode qsaStartupTM(void) {
  if (!running_task_manager()) start_task_manager();
  return ResultCode::Success;
}

// Starts one even when a task manager is already running.
SPOOLCORE_API ResultCode qsaStartupTMHKLM(void) {
  start_task_manager();
  return ResultCode::Success;
}

// Null clears the kept credentials; otherwise the caller's Credentials are copied, so the caller's
// object need not outlive the call.
SPOOLCORE_API int32_t qsaSetTaskManImpersonation(const void* credentials) {
  auto& kept = process_state().task_manager_credentials;
  if (credentials)
    kept = *static_cast<const platform::identity::Credentials*>(credentials);
  else
    kept.reset();
  return 1;
}

SPOOLCORE_API ResultCode qsaSetTMHwnd(uint32_t thread_id) {
  process_state().task_manager_thread = thread_id;
  return ResultCode::Success;
}

}  // extern "C"
