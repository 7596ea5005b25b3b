// How many transformations a job passes through: the task manager has the spooler subprocess
// process the print file only when its queue names any.

#include "platform/text/option_list.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/jobs/job_access.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_object_store.h"
#include "spoolcore/store/reg_queue.h"

using namespace spoolcore;

extern "C" SPOOLCORE_API ResultCode qsaHasTxformations(uint32_t job_id, uint32_t* count) {
  const RegJob* job = find_job(job_id);
  if (!job) return ResultCode::UnknownObject;
  // The job is the store's only until the store loads the queues.
  const std::uint32_t queue_id = job->values().queue_id;
  RegObjectStore* store = object_store();
  const auto* queue = static_cast<const RegQueue*>(store->find_stored_object(ObjectKind::Queue, queue_id));
  if (!queue) return ResultCode::UnknownObject;
  const std::string list = queue->transformations();
  if (count) *count = list.empty() ? 0 : static_cast<uint32_t>(platform::text::split_items(list).size());
  return ResultCode::Success;
}
