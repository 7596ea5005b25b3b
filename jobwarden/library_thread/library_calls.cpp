// The library's calls of the sessions and the destination pick, made through the store.

#include <array>
#include <map>
#include <set>

#include "jobwarden/library_thread/destination_ids.h"
#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden {

namespace {

// Deletes the destinations that only `queue_id` lists, and the hosts only they use.
void delete_unshared(std::uint32_t queue_id, const std::vector<std::uint32_t>& destinations) {
  // A destination that another queue lists, and a host that another destination uses, stay.
  std::set<std::uint32_t> listed_elsewhere;
  // Without both lists nothing is known to be unshared: everything stays.
  const spoolcore::RecordBuffer queues = spoolcore::fetch_records(qsaEnumQueues);
  const spoolcore::RecordBuffer stored = spoolcore::fetch_records(qsaEnumDestinations);
  if (!queues.ok() || !stored.ok()) return;
  for (const QueueRecord& queue : queues.records<QueueRecord>()) {
    // The queue being changed is skipped, so its own listing never keeps a destination; a queue
    // with a null Destinations text lists nothing.
    if (queue.Id == queue_id || !queue.Destinations) continue;
    for (std::uint32_t id : parse_destination_ids(queue.Destinations)) listed_elsewhere.insert(id);
  }
  std::map<std::uint32_t, std::uint32_t> host_of;
  // Maps every stored destination to its host; an id in `destinations` missing from this map names
  // no destination and is skipped below.
  for (const DestinationRecord& d : stored.records<DestinationRecord>()) host_of.emplace(d.Id, d.Host);
  std::set<std::uint32_t> doomed;
  for (std::uint32_t id : destinations)
    if (host_of.contains(id) && !listed_elsewhere.contains(id)) doomed.insert(id);
  // Hosts still used by a destination that stays; a doomed destination's host in this set is not
  // deleted.
  std::set<std::uint32_t> hosts_in_use;
  for (const auto& [id, host] : host_of)
    if (!doomed.contains(id)) hosts_in_use.insert(host);
  for (std::uint32_t id : doomed) {
    const std::uint32_t host = host_of.at(id);
    // insert also marks the host as handled: if doomed destinations 5 and 6 share host 7, the
    // first insert succeeds and deletes it, and the second finds 7 present and skips it. Host 0 is
    // never deleted.
    if (host != 0 && hosts_in_use.insert(host).second) qsaModHost(host, nullptr, ModOperation::Delete);
    // The destination is deleted after its host, whatever the host delete returned.
    qsaModDestination(id, nullptr, ModOperation::Delete);
  }
}

}  // namespace

std::optional<std::uint32_t> JobStore::transformation_count(std::uint32_t job) {
  std::optional<std::uint32_t> count;
  // with_library returns once the lambda has run, so `count` is set before it is returned; the
  // default Read kind goes ahead of waiting writes.
  with_library([&] { count = read_transformation_count(job); });
  return count;
}

std::optional<std::string> JobStore::installation_folder() {
  std::array<char, 261> base{};
  ResultCode found = ResultCode::Failure;
  // The buffer's size goes to the library with it; the result is read up to its first null
  // character.
  with_library([&] { found = qsaGetBasePath(base.data(), base.size()); });
  if (found != ResultCode::Success) return std::nullopt;
  return std::string(base.data());
}

void JobStore::set_job_dynamic(std::uint32_t job_id, const std::string& candidates, const std::string& attributes) {
  // The flag tells the library whether attributes are given: an empty attributes string passes 0.
  with_library([&] { qsaSetJobDynamic(job_id, candidates.c_str(), attributes.empty() ? 0 : 1, attributes.c_str()); },
               LibraryCall::Change);
}

std::optional<NewDestinationIds> JobStore::new_destination_ids() {
  std::optional<NewDestinationIds> out;
  with_library(
      [&] {
        NewDestinationIds ids;
        // Both ids must be made for a result; when the host id fails, `out` stays empty even
        // though a destination id was taken.
        if (qsaGetNewIdent(ObjectKind::Destination, &ids.destination_id) == ResultCode::Success &&
            qsaGetNewIdent(ObjectKind::Host, &ids.host_id) == ResultCode::Success)
          out = ids;
      },
      LibraryCall::Change);
  return out;
}

bool JobStore::add_host_and_destination(const HostRecord& host, const DestinationRecord& destination) {
  bool added = false;
  with_library(
      [&] {
        // && skips adding the destination when the host could not be added; a host already added
        // stays if the destination then fails.
        added = qsaModHost(host.Id, &host, ModOperation::Add) == ResultCode::Success &&
                qsaModDestination(destination.Id, &destination, ModOperation::Add) == ResultCode::Success;
      },
      LibraryCall::Change);
  return added;
}

void JobStore::delete_unshared_destinations(std::uint32_t queue_id, const std::vector<std::uint32_t>& destinations) {
  // As a Change, the deletion follows the writes reported so far instead of going ahead of them.
  with_library([&] { delete_unshared(queue_id, destinations); }, LibraryCall::Change);
}

}  // namespace jobwarden
