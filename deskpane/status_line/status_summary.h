#pragma once
// What the status bar shows for one job: the outcome or current state (panel 0) and the most
// telling recent status text (panel 1), chosen from the job's history.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spoolcore/spoolcore.h"

namespace deskpane {

struct HistoryEntry {
  StatusCategory category = StatusCategory::Progress;
  std::uint32_t code = 0;
  std::string text;
  std::uint32_t host = 0;  // the entry's Extra: the host it concerns, 0 for none
};

struct StatusSummary {
  std::string outcome;  // panel 0
  std::string detail;   // panel 1
  // The code of the last entry the detail search looked at; none for a one-entry history.
  std::optional<std::uint32_t> looked_code;
};

// `completion_status` is the job's CompletionStatus, none when the job is not in the cache.
// For an empty history the state alone; nothing when the job is not in the cache either.
[[nodiscard]] std::optional<StatusSummary> summarize_status(const std::vector<HistoryEntry>& history,
                                                            std::optional<std::uint32_t> completion_status);

// The history as the library hands it out; empty when it has none or cannot be read.
std::vector<HistoryEntry> read_job_history(std::uint32_t job_id);

}  // namespace deskpane
