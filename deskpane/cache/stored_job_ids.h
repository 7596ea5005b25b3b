#pragma once
// The ids of the jobs the user's store holds, read from the names of their keys only: how the
// management program learns of new and deleted jobs without reading every job again.

#include <cstdint>
#include <optional>
#include <vector>

namespace deskpane {

// In ascending order; nullopt when the store cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> stored_job_ids();

}  // namespace deskpane
