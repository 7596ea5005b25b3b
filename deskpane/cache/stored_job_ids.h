#pragma once
// The ids of the jobs the user's store holds, read from the names of their keys only: how the
// management program learns of new and deleted jobs without reading every job again. Once it
// listed them all, it learns of the jobs added since from the keys made since, without listing
// the names of thousands of jobs again.

#include <cstdint>
#include <optional>
#include <vector>

namespace deskpane {

struct StoredJobIds {
  std::vector<std::uint32_t> ids;  // in ascending order
  std::int64_t mark = 0;           // for stored_job_ids_since: every job key made up to this listing
};

// Every job; nullopt when the store cannot be read.
[[nodiscard]] std::optional<StoredJobIds> stored_job_ids();

struct NewJobIds {
  std::vector<std::uint32_t> ids;  // the jobs whose keys were made since the mark, in the order made
  std::uint32_t stored = 0;        // how many keys the jobs' key holds now
  std::int64_t mark = 0;           // the mark of now
};

// The mark of now, before a list of every job is read some other way; nullopt when the store
// cannot be read.
[[nodiscard]] std::optional<std::int64_t> job_keys_mark();

// The jobs whose keys were made after `mark`; nullopt when the store cannot be read.
[[nodiscard]] std::optional<NewJobIds> stored_job_ids_since(std::int64_t mark);

}  // namespace deskpane
