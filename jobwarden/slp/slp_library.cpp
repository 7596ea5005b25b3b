/*
 * Thin wrappers that pass a destination pick's calls on to JobStore; new_ids and add turn the
 * store's id pair and a PickedDestination into the records that the store takes.
 */
#include "jobwarden/slp/slp_library.h"

#include "spoolcore/spoolcore_types.h"

namespace jobwarden::slp {

void SlpLibrary::set_job_dynamic(std::uint32_t job_id, const std::string& candidates, const std::string& attributes) {
  store_.set_job_dynamic(job_id, candidates, attributes);
}

std::optional<PickedDestination> SlpLibrary::new_ids() {
  const std::optional<NewDestinationIds> ids = store_.new_destination_ids();
  if (!ids) return std::nullopt;
  PickedDestination picked;
  picked.destination_id = ids->destination_id;
  picked.host_id = ids->host_id;
  return picked;
}

bool SlpLibrary::add(const PickedDestination& picked) {
  const std::string host_name = "Print Host: " + picked.host;
  // The records point into host_name and picked through c_str, so they are valid only within this
  // call, where the store takes them; the host is named "Print Host: " followed by its address.
  const HostRecord host{picked.host_id, host_name.c_str(), picked.host.c_str(), kPickedHostTimeout};
  const DestinationRecord destination{picked.destination_id, picked.host.c_str(), picked.host_id,
                                      kPickedProtocol,       kPickedPort,         1,
                                      picked.options.c_str()};
  return store_.add_host_and_destination(host, destination);
}

void SlpLibrary::delete_unshared(std::uint32_t queue_id, const std::vector<std::uint32_t>& destinations) {
  store_.delete_unshared_destinations(queue_id, destinations);
}

}  // namespace jobwarden::slp
