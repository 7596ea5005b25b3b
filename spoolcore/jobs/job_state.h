#pragma once
// How a status entry moves a job. Entries of the task manager take a job from Submitted
// through Started and Printing to Printed or Failed; a cancel makes it Cancelled, a reprint
// (a Reset entry) Started again. A final state is no barrier: a later entry moves the job
// again.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/frame/status_entry.h"
#include "spoolcore/spoolcore.h"

namespace spoolcore {

// What an entry does to a job's values: its new CompletionStatus, and for Succeeded also
// CompleteTime := now and HostID := extra unless extra is 0.
struct JobStateChange {
  std::uint32_t completion_status = 0;
  std::optional<std::uint32_t> complete_time;
  std::optional<std::uint32_t> host_id;
};

JobStateChange status_change(std::uint32_t completion_status, StatusCategory category, std::uint32_t code,
                             std::uint32_t extra, std::uint32_t now);

// Records the entry in the job's history and moves its state, in one transaction that reads
// and writes only the values the entry concerns. True when both were written, and when the id
// names no job (nothing is recorded then); false when a write failed (nothing is recorded).
[[nodiscard]] bool update_job_state(std::uint32_t job_id, std::uint32_t extra, StatusCategory category,
                                    std::uint32_t code, std::string_view text);

// Records entries made one after another, inside the caller's transaction of the jobs' key:
// each job's entries in their order, with one read and one rewrite of its history and of the
// state values they change, leaving the same values as the entries recorded one by one.
// Entries for an id that names no job record nothing. False when a write failed.
[[nodiscard]] bool update_job_states(const platform::registry::RegKey& jobs, std::span<const StatusEntry> entries);

}  // namespace spoolcore
