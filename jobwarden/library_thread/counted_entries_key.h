#pragma once
// The counts of a job's run that are kept where a kill cannot lose them: one value per job
// in a key of the product key that belongs to the task manager alone, named by the job's id
// as eight hexadecimal digits and holding "<repeats> <printer messages>". A run writes it as
// its count doubles and removes it once the count is in the job's history; the next start
// stores what a killed run left there.

#include <cstdint>
#include <unordered_map>

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

// Writes the job's counts; zero counts remove its value. False when it could not be written.
[[nodiscard]] bool write_counted_entries(std::uint32_t job, const CountedEntries& counted);
// Every job's counts; none when the key is absent or cannot be read.
std::unordered_map<std::uint32_t, CountedEntries> read_counted_entries();

}  // namespace jobwarden
