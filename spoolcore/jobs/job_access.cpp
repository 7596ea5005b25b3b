/*
 * Looks jobs up in the loaded object store and changes one job inside a registry transaction on
 * the jobs key. The key is opened, the job is reloaded from it, the caller's change is applied,
 * and every value is written back before a single commit.
 */
#include "spoolcore/jobs/job_access.h"

#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_object_store.h"

namespace spoolcore {

namespace reg = platform::registry;

const RegJob* find_job(std::uint32_t id) {
  RegObjectStore* store = object_store();
  if (!store) return nullptr;
  return static_cast<const RegJob*>(store->find_stored_object(ObjectKind::Job, id));
}

JobUpdate update_job(std::string_view key_name, const std::function<bool(JobValues&)>& change) {
  reg::RegKey jobs;
  if (open_user_key(kind_key_path(*kind_info(ObjectKind::Job)), reg::Access::All, jobs) != reg::Status::Ok)
    return JobUpdate::NoJob;
  reg::Transaction transaction(jobs);
  if (transaction.status() != reg::Status::Ok) return JobUpdate::Failed;

  reg::RegKey key;
  reg::Status opened = jobs.open(key_name, reg::Access::All, key);
  // A key deleted since the caller's lookup means the job is gone, not that the hive failed.
  if (opened == reg::Status::NotFound || opened == reg::Status::KeyDeleted) return JobUpdate::NoJob;
  if (opened != reg::Status::Ok) return JobUpdate::Failed;
  RegJob job(jobs, key_name, process_state().interface_version);
  if (!job.is_loaded()) return JobUpdate::NoJob;

  bool ok = change(job.values());
  // The values are written even after a failed change; with &=, either failure leaves ok false, so
  // the code returns before the commit.
  ok &= job.write_values(key);
  // A partial change is rolled back whole.
  if (!ok) return JobUpdate::Failed;
  return transaction.commit() == reg::Status::Ok ? JobUpdate::Written : JobUpdate::Failed;
}

}  // namespace spoolcore
