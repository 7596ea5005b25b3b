#include "jobwarden/slp/slp_library.h"

#include <cstddef>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "platform/text/option_list.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden::slp {

std::vector<std::uint32_t> ParseDestinationIds(const std::string& text) {
  std::vector<std::uint32_t> ids;
  for (const std::string_view item_text : platform::text::split_items(text)) {
    const std::string item(item_text);
    char* end = nullptr;
    const unsigned long id = std::strtoul(item.c_str(), &end, 16);
    if (end != item.c_str() && *end == '\0' && id != 0 && id <= 0xFFFFFFFFul) ids.push_back(static_cast<std::uint32_t>(id));
  }
  return ids;
}

void SlpLibrary::set_job_dynamic(std::uint32_t job_id, const std::string& candidates, const std::string& attributes) {
  store_.with_library([&] { qsaSetJobDynamic(job_id, candidates.c_str(), attributes.empty() ? 0 : 1, attributes.c_str()); },
                      LibraryCall::Change);
}

std::optional<PickedDestination> SlpLibrary::new_ids() {
  std::optional<PickedDestination> out;
  store_.with_library([&] {
    PickedDestination ids;
    if (qsaGetNewIdent(ObjectKind::Destination, &ids.destination_id) == ResultCode::Success &&
        qsaGetNewIdent(ObjectKind::Host, &ids.host_id) == ResultCode::Success)
      out = ids;
  }, LibraryCall::Change);
  return out;
}

bool SlpLibrary::add(const PickedDestination& picked) {
  bool added = false;
  store_.with_library([&] {
    const std::string host_name = "Print Host: " + picked.host;
    const HostRecord host{picked.host_id, host_name.c_str(), picked.host.c_str(), kPickedHostTimeout};
    const DestinationRecord destination{picked.destination_id, picked.host.c_str(), picked.host_id, kPickedProtocol,
                                        kPickedPort, 1, picked.options.c_str()};
    added = qsaModHost(picked.host_id, &host, ModOperation::Add) == ResultCode::Success &&
            qsaModDestination(picked.destination_id, &destination, ModOperation::Add) == ResultCode::Success;
  }, LibraryCall::Change);
  return added;
}

void SlpLibrary::delete_unshared(std::uint32_t queue_id, const std::vector<std::uint32_t>& destinations) {
  store_.with_library([&] {
    // A destination that another queue lists, and a host that another destination uses, stay.
    std::set<std::uint32_t> listed_elsewhere;
    // Without both lists nothing is known to be unshared: everything stays.
    const spoolcore::RecordBuffer queues = spoolcore::fetch_records(qsaEnumQueues);
    const spoolcore::RecordBuffer stored = spoolcore::fetch_records(qsaEnumDestinations);
    if (!queues.ok() || !stored.ok()) return;
    for (const QueueRecord& queue : queues.records<QueueRecord>()) {
      if (queue.Id == queue_id || !queue.Destinations) continue;
      for (std::uint32_t id : ParseDestinationIds(queue.Destinations)) listed_elsewhere.insert(id);
    }
    std::map<std::uint32_t, std::uint32_t> host_of;
    for (const DestinationRecord& d : stored.records<DestinationRecord>()) host_of.emplace(d.Id, d.Host);
    std::set<std::uint32_t> doomed;
    for (std::uint32_t id : destinations)
      if (host_of.contains(id) && !listed_elsewhere.contains(id)) doomed.insert(id);
    std::set<std::uint32_t> hosts_in_use;
    for (const auto& [id, host] : host_of)
      if (!doomed.contains(id)) hosts_in_use.insert(host);
    for (std::uint32_t id : doomed) {
      const std::uint32_t host = host_of.at(id);
      if (host != 0 && hosts_in_use.insert(host).second) qsaModHost(host, nullptr, ModOperation::Delete);
      qsaModDestination(id, nullptr, ModOperation::Delete);
    }
  }, LibraryCall::Change);
}

}  // namespace jobwarden::slp
