// qsaReadJobRecords: the records of a few named jobs from one read of the store.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "spoolcore/frame/process_state.h"
#include "spoolcore/private/job_record_reading.h"
#include "spoolcore/store/object_ident.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_object.h"

namespace reg = platform::registry;
using namespace spoolcore;

extern "C" {

SPOOLCORE_API ResultCode qsaReadJobRecords(const uint32_t* ids, uint32_t count, QsaJobRecordReader reader,
                                           void* context) {
  const std::uint32_t version = process_state().interface_version;
  if (!reader || (count != 0 && !ids) || !object_store() || !has_record_format(version)) return ResultCode::Failure;
  const KindInfo& info = *kind_info(ObjectKind::Job);
  reg::RegKey jobs;
  const reg::Status opened = open_kind_key(info, jobs);
  if (opened != reg::Status::Ok && opened != reg::Status::NotFound) return ResultCode::Failure;
  // One view of the store and one lock of its file for all of them.
  std::optional<reg::Snapshot> snapshot;
  if (jobs) snapshot.emplace(jobs);

  // Each record in a buffer of its own, exactly the size it needs, as qsaEnumJobs places it.
  std::vector<std::max_align_t> words;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<RegObject> job = jobs ? info.from_key(jobs, key_name_of_ident(ids[i]), version) : nullptr;
    if (!job || !job->is_loaded()) {
      if (reader(ids[i], nullptr, context) == 0) break;
      continue;
    }
    const std::uint32_t size = job->packed_size();
    words.assign((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {});
    auto* base = reinterpret_cast<std::byte*>(words.data());
    std::uint32_t string_bytes = 0;
    if (!job->pack(base, size, string_bytes)) return ResultCode::Failure;  // cannot happen: the format was checked
    if (reader(ids[i], reinterpret_cast<const JobRecord*>(base), context) == 0) break;
  }
  return ResultCode::Success;
}

}  // extern "C"
