#pragma once
// The job library's calls of a destination pick: the job's candidates for the picker, and
// the configuration change that makes the picked destination its queue's only one. They run
// where the store makes every library call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobwarden/library_thread/destination_ids.h"
#include "jobwarden/library_thread/job_store.h"

namespace jobwarden::slp {

// A picked item is reached over LPD on its usual port, with a generous time-out.
inline constexpr std::uint32_t kPickedHostTimeout = 300;
inline constexpr std::uint32_t kPickedProtocol = 1;
inline constexpr std::uint32_t kPickedPort = 515;

// A host and destination made for a picked item.
struct PickedDestination {
  std::uint32_t destination_id = 0;
  std::uint32_t host_id = 0;
  std::string host;     // name and address
  std::string options;  // the destination's NameValuePairs
};

class SlpLibrary {
 public:
  explicit SlpLibrary(JobStore& store) : store_(store) {}

  // Stores the candidates (and their attributes, when there are any) in the job.
  void set_job_dynamic(std::uint32_t job_id, const std::string& candidates, const std::string& attributes);
  // A new destination id and a new host id.
  [[nodiscard]] std::optional<PickedDestination> new_ids();
  // Adds the host and the destination to the configuration.
  [[nodiscard]] bool add(const PickedDestination& picked);
  // Deletes each of the destinations that no queue but `queue_id` lists, and each of their
  // hosts that no destination left over uses; ids that name no destination are skipped.
  void delete_unshared(std::uint32_t queue_id, const std::vector<std::uint32_t>& destinations);

 private:
  JobStore& store_;
};

}  // namespace jobwarden::slp
