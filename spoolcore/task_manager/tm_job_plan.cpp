/*
 * Works out, before anything is written, what the task manager's record of one job holds and how
 * many bytes it takes. TmSources::load reads queues, destinations, hosts and protocols once into
 * maps by id. plan_tm_job then resolves the job's queue and each item of its destination list
 * through those maps into TmEntry values, clearing buildable when an item lacks a destination,
 * host or protocol. The plan's size is the record header plus tm_part_size, which counts the
 * entries and the job's and entries' text bytes rounded up to a multiple of 8.
 */
#include "spoolcore/task_manager/tm_job_plan.h"

#include "platform/text/option_list.h"
#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/store/object_ident.h"

namespace spoolcore {

namespace {

// Clearing the low three bits after adding 7 rounds up: 13 gives 20 & ~7 = 16, while 16 stays 16.
std::uint64_t round_up_8(std::uint64_t bytes) { return (bytes + 7) & ~std::uint64_t{7}; }

std::uint64_t entry_text_bytes(const TmJobPlan& plan) {
  std::uint64_t bytes = 0;
  for (const TmEntry& entry : plan.entries) {
    bytes += text_bytes(entry.name_value_pairs);
    // Only entries with a host add address text, matching what plan_tm_job stores.
    if (entry.has_host) bytes += text_bytes(entry.address);
  }
  return bytes;
}

}  // namespace

template <class T>
void TmSources::load_kind(ObjectKind kind, Kind<T>& into) {
  // A kind whose key cannot be opened has no objects: the jobs find none of it, as when none
  // was ever configured.
  (void)into.store.reload_kind(kind);
  // In enumeration order, so that the last object of an id wins.
  for (const auto& object : into.store.objects()) into.by_id[object->id()] = static_cast<const T*>(object.get());
}

void TmSources::load() {
  load_kind(ObjectKind::Queue, queues_);
  load_kind(ObjectKind::Destination, destinations_);
  load_kind(ObjectKind::Host, hosts_);
  load_kind(ObjectKind::Protocol, protocols_);
}

TmJobPlan plan_tm_job(const RegJob& job, const TmSources& sources) {
  TmJobPlan plan;
  plan.job = &job;
  plan.queue = sources.queue(job.values().queue_id);
  if (!plan.queue) return plan;  // size 0: nothing can be built

  const std::string& list = plan.queue->destinations();
  if (list.empty()) {
    // An empty list still builds for a queue whose destination type is dynamic and that is marked
    // dynamic; such a plan has no entries and an item_count of 0.
    plan.buildable = plan.queue->destination_type() == QSA_DEST_DYNAMIC && plan.queue->is_dynamic() != 0;
  } else {
    plan.buildable = true;
    const std::vector<std::string_view> items = platform::text::split_items(list);
    plan.item_count = static_cast<std::uint32_t>(items.size());
    for (const std::string_view item : items) {
      const RegDestination* destination = sources.destination(ident_of_key_name(item));
      // An unknown destination adds no entry, but it is still counted in item_count, so item_count
      // can exceed entries.size().
      if (!destination) {
        plan.buildable = false;
        continue;
      }
      const RegHost* host = sources.host(destination->host());
      const RegProtocol* protocol = sources.protocol(destination->protocol());
      // The entry is kept even without host or protocol, with fallbacks below, so the size still
      // covers its texts.
      if (!host || !protocol) plan.buildable = false;
      TmEntry entry;
      entry.dest_id = destination->id();
      entry.is_dynamic = destination->is_dynamic();
      entry.name_value_pairs = destination->name_value_pairs();
      entry.protocol = protocol ? protocol->id() : destination->protocol();
      // The destination's own port wins unless it is 0. A destination port of 0 with a protocol
      // port of 515 gives 515, and with no protocol it gives 0.
      entry.port = destination->port() != 0 ? destination->port() : (protocol ? protocol->port() : 0);
      if (host) {
        entry.has_host = true;
        entry.host_id = host->id();
        entry.timeout = host->timeout();
        entry.address = host->address();
      }
      plan.entries.push_back(std::move(entry));
    }
  }
  // A plan whose queue is missing returns above and keeps size 0.
  plan.size = sizeof(TMJobRecord) + tm_part_size(plan);
  return plan;
}

std::uint64_t tm_part_size(const TmJobPlan& plan) {
  return plan.entries.size() * sizeof(TMDestRecord) + round_up_8(plan.job->tm_text_bytes() + entry_text_bytes(plan));
}

}  // namespace spoolcore
