#pragma once
// What the task manager's record of one job will hold, worked out before anything is written:
// the job, its queue's values and, in list order, an entry per destination with its host's
// address and time-out and the port to use. The size and the fill of a call come from the same
// plans, so a fill never needs more room than the size it was checked against.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "spoolcore/store/reg_destination.h"
#include "spoolcore/store/reg_host.h"
#include "spoolcore/store/reg_job.h"
#include "spoolcore/store/reg_object_store.h"
#include "spoolcore/store/reg_protocol.h"
#include "spoolcore/store/reg_queue.h"

namespace spoolcore {

// The configuration that records are built from, each kind loaded once per call. Lookups
// find the last object of an id, as every lookup of the library does.
class TmSources {
 public:
  void load();
  const RegQueue* queue(std::uint32_t id) const { return find(queues_, id); }
  const RegDestination* destination(std::uint32_t id) const { return find(destinations_, id); }
  const RegHost* host(std::uint32_t id) const { return find(hosts_, id); }
  const RegProtocol* protocol(std::uint32_t id) const { return find(protocols_, id); }

 private:
  template <class T>
  struct Kind {
    RegObjectStore store;
    std::unordered_map<std::uint32_t, const T*> by_id;
  };
  template <class T>
  static void load_kind(ObjectKind kind, Kind<T>& into);
  template <class T>
  static const T* find(const Kind<T>& kind, std::uint32_t id) {
    auto it = kind.by_id.find(id);
    return it == kind.by_id.end() ? nullptr : it->second;
  }

  Kind<RegQueue> queues_;
  Kind<RegDestination> destinations_;
  Kind<RegHost> hosts_;
  Kind<RegProtocol> protocols_;
};

struct TmEntry {
  std::uint32_t dest_id = 0;
  std::uint32_t host_id = 0;
  std::uint32_t timeout = 0;
  std::uint32_t port = 0;
  std::uint32_t protocol = 0;
  std::uint32_t is_dynamic = 0;
  bool has_host = false;  // a missing host adds no address text
  std::string address;
  std::string name_value_pairs;
};

struct TmJobPlan {
  const RegJob* job = nullptr;
  const RegQueue* queue = nullptr;  // null when the job's queue is gone
  std::uint32_t item_count = 0;     // items of the queue's destination list
  std::vector<TmEntry> entries;     // in list order; only the items that name a destination
  bool buildable = false;           // every item names a destination with host and protocol
  std::uint64_t size = 0;           // bytes in a caller's buffer

  [[nodiscard]] bool round_robin() const {
    return queue && queue->destination_type() == QSA_DEST_ROUND_ROBIN && item_count > 0;
  }
};

TmJobPlan plan_tm_job(const RegJob& job, const TmSources& sources);

// Bytes of one job's part below its header: the entries, padding that keeps them 8-byte
// aligned, and all texts.
std::uint64_t tm_part_size(const TmJobPlan& plan);

}  // namespace spoolcore
