// The task manager's job records: qsaTMGetJobs for every pending job, qsaTMGetJob for one,
// qsaTMReadJobs for every pending job one record at a time.
//
// Placement in a space [base + from, base + to): the header at base + from; the job's texts
// downward from the top (CFFile highest, then TempFile, UserName, HostName, Name, DynaDest,
// DynaDestAttrs); below them each entry's Address and NameValuePairs, the first entry's
// highest; the entries themselves at the bottom of the job's part, 8-byte aligned from the
// buffer's start. With a buffer of exactly the needed size the entries follow the header.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/registry_values.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/private/tm_job_reading.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_job.h"
#include "spoolcore/store/reg_object_store.h"
#include "spoolcore/store/reg_queue.h"
#include "spoolcore/task_manager/tm_job_plan.h"

namespace reg = platform::registry;
using namespace spoolcore;

namespace {

constexpr std::uint32_t kNoSuchJob = 0xFFFFFFFFu;

std::uint64_t align_down_8(std::uint64_t offset) { return offset & ~std::uint64_t{7}; }

// Moves the round-robin position of the job's queue on by one: one transaction reads and
// writes that value alone, so that neither a concurrent save of the queue nor another record
// is undone. The position the record starts at.
std::uint32_t advance_round_robin(const TmJobPlan& plan) {
  std::uint32_t start = plan.queue->current_destination();
  reg::RegKey queues;
  if (open_user_key(kind_key_path(*kind_info(ObjectKind::Queue)), reg::Access::All, queues) != reg::Status::Ok)
    return start;
  reg::Transaction transaction(queues);
  if (transaction.status() != reg::Status::Ok) return start;
  reg::RegKey queue;
  if (queues.open(plan.queue->key_name(), reg::Access::All, queue) != reg::Status::Ok) return start;
  if (!read_dword(queue, store_keys::kCurrentDestination, start, 0)) return plan.queue->current_destination();
  if (write_dword(queue, store_keys::kCurrentDestination, (start + 1) % plan.item_count)) transaction.commit();
  return start;
}

// Writes one job's record: the header at `header`, its part below `top`. The caller has
// checked that the part lies above every header.
void write_tm_job(const TmJobPlan& plan, std::uint32_t start, std::byte* base, std::uint64_t header, std::uint64_t top,
                  std::uint64_t bottom) {
  auto out = zeroed_record<TMJobRecord>();
  // Every copy the submitter asked for, each as often as the queue prints a document.
  const std::uint64_t copies = std::uint64_t{plan.queue->copy_count()} * plan.job->values().copies;
  out.CopyCount =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(copies, std::numeric_limits<std::uint32_t>::max()));
  out.DestinationType = plan.queue->destination_type();
  out.PrintOptions = plan.queue->print_options();

  std::byte* cursor = base + top;
  plan.job->pack_tm_values(out, cursor);

  const std::size_t n = plan.entries.size();
  std::byte* entries = base + bottom;
  for (std::size_t k = 0; k < n; ++k) {
    const TmEntry& source = plan.entries[(start + k) % n];
    auto entry = zeroed_record<TMDestRecord>();
    entry.DestID = source.dest_id;
    entry.HostID = source.host_id;
    entry.Timeout = source.timeout;
    entry.Port = source.port;
    entry.Protocol = source.protocol;
    entry.IsDynamic = source.is_dynamic;
    entry.Address = pack_string(source.address, cursor);
    entry.NameValuePairs = pack_string(source.name_value_pairs, cursor);
    write_record(entries + k * sizeof(TMDestRecord), entry);
  }
  out.DestCount = static_cast<uint32_t>(n);
  out.DestEntries = n ? reinterpret_cast<const TMDestRecord*>(entries) : nullptr;
  write_record(base + header, out);
}

// Plans the record of every pending job, in the order of the jobs: `buildable` gets each one
// that can be built, `left_out` the id of each that cannot (its queue is gone, a destination or
// host is missing), so that one broken job does not stop all printing. Ends early once `go_on`
// says no.
template <class Buildable, class LeftOut>
void plan_pending_jobs(const RegObjectStore& jobs, const TmSources& sources, Buildable buildable, LeftOut left_out,
                       const std::function<bool()>& go_on = {}) {
  for (const auto& object : jobs.objects()) {
    if (go_on && !go_on()) return;
    const auto& job = static_cast<const RegJob&>(*object);
    if (is_final_state(job.values().completion_status)) continue;
    TmJobPlan plan = plan_tm_job(job, sources);
    if (plan.buildable)
      buildable(std::move(plan));
    else
      left_out(job.id());
  }
}

}  // namespace

extern "C" {

SPOOLCORE_API ResultCode qsaTMGetJobs(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  if (!object_store() || !has_record_format(process_state().interface_version)) return ResultCode::Failure;
  RegObjectStore jobs;
  if (!jobs.reload_kind(ObjectKind::Job)) {
    set_out(needed, 0);
    set_out(count, 0);
    return ResultCode::Success;
  }
  TmSources sources;
  sources.load();

  // One set of jobs for the size and the fill: the pending jobs whose records can be built.
  std::vector<TmJobPlan> plans;
  std::uint64_t total = 0;
  plan_pending_jobs(
      jobs, sources,
      [&](TmJobPlan plan) {
        total += plan.size;
        plans.push_back(std::move(plan));
      },
      [](std::uint32_t) {});
  if (total > std::numeric_limits<uint32_t>::max()) return ResultCode::Failure;
  set_out(needed, static_cast<uint32_t>(total));
  if (total == 0) {
    set_out(count, 0);
    return ResultCode::Success;
  }
  if (!buffer || size < total) return ResultCode::MoreData;

  auto* base = static_cast<std::byte*>(buffer);
  const std::uint64_t headers_end = plans.size() * sizeof(TMJobRecord);
  std::uint64_t top = size;
  for (std::size_t k = 0; k < plans.size(); ++k) {
    const std::uint64_t part = tm_part_size(plans[k]);
    if (top < part) return ResultCode::Failure;  // cannot happen
    const std::uint64_t bottom = align_down_8(top - part);
    if (bottom < headers_end) return ResultCode::Failure;  // cannot happen
    const std::uint32_t start = plans[k].round_robin() ? advance_round_robin(plans[k]) : 0;
    write_tm_job(plans[k], start, base, k * sizeof(TMJobRecord), top, bottom);
    top = bottom;
  }
  set_out(count, static_cast<uint32_t>(plans.size()));
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaTMGetJob(uint32_t job_id, void* buffer, uint32_t size, uint32_t* needed) {
  if (!object_store() || !has_record_format(process_state().interface_version)) return ResultCode::Failure;
  RegObjectStore jobs;
  const RegJob* job = nullptr;
  if (jobs.reload_kind_matching(ObjectKind::Job, job_id)) {
    for (const auto& object : jobs.objects())
      if (object->id() == job_id) job = static_cast<const RegJob*>(object.get());
  }
  if (!job) {
    set_out(needed, kNoSuchJob);
    return ResultCode::UnknownObject;
  }
  TmSources sources;
  sources.load();
  const TmJobPlan plan = plan_tm_job(*job, sources);
  if (plan.size > std::numeric_limits<uint32_t>::max()) return ResultCode::Failure;
  set_out(needed, static_cast<uint32_t>(plan.size));
  if (!buffer) size = 0;
  if (size < plan.size) return ResultCode::MoreData;
  if (!plan.queue) return ResultCode::Failure;
  // The round-robin position moves with every record that is built, also one whose entries
  // then fail.
  const std::uint32_t start = plan.round_robin() ? advance_round_robin(plan) : 0;
  if (!plan.buildable) return ResultCode::Failure;
  const std::uint64_t bottom = align_down_8(size - tm_part_size(plan));
  if (bottom < sizeof(TMJobRecord)) return ResultCode::Failure;  // cannot happen
  write_tm_job(plan, start, static_cast<std::byte*>(buffer), 0, size, bottom);
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaTMReadJobs(QsaTMJobReader reader, QsaTMReadGoOn still_wanted, void* context) {
  if (!reader || !object_store() || !has_record_format(process_state().interface_version)) return ResultCode::Failure;
  bool go_on = true;
  const std::function<bool()> wanted = [&] {
    if (go_on && still_wanted) go_on = still_wanted(context) != 0;
    return go_on;
  };
  RegObjectStore jobs;
  if (!jobs.reload_kind(ObjectKind::Job, wanted)) return ResultCode::Success;
  TmSources sources;
  sources.load();

  // Each record in a buffer of its own, exactly the size it needs, as qsaTMGetJob places it.
  std::vector<std::max_align_t> words;
  plan_pending_jobs(
      jobs, sources,
      [&](TmJobPlan plan) {
        if (!go_on) return;
        const std::uint64_t part = tm_part_size(plan);
        words.assign((plan.size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {});
        auto* base = reinterpret_cast<std::byte*>(words.data());
        const std::uint32_t start = plan.round_robin() ? advance_round_robin(plan) : 0;
        write_tm_job(plan, start, base, 0, plan.size, align_down_8(plan.size - part));
        go_on = reader(plan.job->id(), reinterpret_cast<const TMJobRecord*>(base), context) != 0;
      },
      [&](std::uint32_t job_id) {
        if (go_on) go_on = reader(job_id, nullptr, context) != 0;
      },
      wanted);
  return ResultCode::Success;
}

}  // extern "C"
