/*
 * Decides, per job, which status entries are stored and which are only counted, by comparing
 * hashed keys of entries. admit is called for each non-progress entry, counts_to_keep after one it
 * counted, and end_run at the progress entry that closes the run. outages_ is shared by all jobs:
 * end_outage changes every later key for that host, so nothing stored before matches.
 */
#include "jobwarden/status/entry_runs.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "common/status_messages.h"
#include "spoolcore/spoolcore_types.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

bool is_printer_message(const StatusEntry& entry) {
  return entry.level == QSA_CATEGORY_INFORMATION && entry.code == msg::kPrinterStatus;
}

// The printer's word that the job started or ended ("@PJL USTATUS JOB"): the job's outcome,
// which a session passes on once each, so it is never counted away.
bool is_job_report(const StatusEntry& entry) {
  return is_printer_message(entry) && entry.text && entry.text->starts_with("@PJL USTATUS JOB");
}

std::size_t mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

// A hash, not the text: a printer's messages may be long, and a run remembers many of them.
std::size_t EntryRuns::key_of(const StatusEntry& entry) const {
  // The host's count of ended outages is part of the key, so after end_outage the same text on
  // that host gets a new key and is stored again; a missing text hashes as a fixed marker.
  const auto outage = outages_.find(entry.host);
  std::size_t key =
      std::hash<std::string_view>{}(entry.text ? std::string_view(*entry.text) : std::string_view("\x01"));
  for (std::size_t part : {std::size_t{entry.host}, std::size_t{entry.level}, std::size_t{entry.code},
                           std::size_t{outage == outages_.end() ? 0u : outage->second}})
    key = mix(key, part);
  return key;
}

bool EntryRuns::admit(const StatusEntry& entry) {
  Run& run = runs_[entry.job];
  // A scheduled entry opens a new attempt. For attempts on A, A, then B, the second attempt counts
  // what the first stored, but B starts with nothing earlier to match.
  if (entry.code == msg::kScheduled) {
    // Only the attempts on this host that came right before it can be repeated.
    if (run.attempt_host == entry.host)
      run.earlier.merge(run.current);
    else
      run.earlier.clear();
    run.current.clear();
    run.attempt_host = entry.host;
  }
  // These return before any set or count changes, so they are never counted and never make later
  // entries repeats.
  if (entry.code == msg::kActivated || is_job_report(entry)) return true;
  const std::size_t key = key_of(entry);
  const bool printer_message = is_printer_message(entry);
  // A non-printer entry counts only against earlier attempts, so one attempt may store it twice; a
  // printer message also counts against the attempt under way.
  if (run.earlier.contains(key) || (printer_message && run.current.contains(key))) {
    ++run.repeats;
    return false;
  }
  // printer_messages is not reset between attempts, so the cap holds for the whole run.
  if (printer_message && run.printer_messages == kMostPrinterMessages) {
    ++run.printer_messages_left_out;
    return false;
  }
  if (printer_message) ++run.printer_messages;
  run.current.insert(key);
  return true;
}

std::optional<CountedEntries> EntryRuns::counts_to_keep(std::uint32_t job) {
  const auto found = runs_.find(job);
  if (found == runs_.end()) return std::nullopt;
  Run& run = found->second;
  const std::uint64_t count = std::uint64_t{run.repeats} + run.printer_messages_left_out;
  // Keeps at each doubling: with kept 0, counts 1, 2 and 4 are kept, while 3 is not (3 < 4).
  if (count < 2 * run.kept || count == 0) return std::nullopt;
  run.kept = count;
  return CountedEntries{run.repeats, run.printer_messages_left_out};
}

bool EntryRuns::counts_kept(std::uint32_t job) const {
  const auto found = runs_.find(job);
  return found != runs_.end() && found->second.kept != 0;
}

void EntryRuns::resume_counts(std::uint32_t job, const CountedEntries& counted) {
  Run& run = runs_[job];
  run.repeats += counted.repeats;
  run.printer_messages_left_out += counted.printer_messages;
  // kept is raised to the resumed total, so the next keep waits until that total doubles.
  run.kept = std::max<std::uint64_t>(run.kept, std::uint64_t{run.repeats} + run.printer_messages_left_out);
}

std::vector<StatusEntry> EntryRuns::end_run(std::uint32_t job) {
  std::vector<StatusEntry> counts;
  const auto found = runs_.find(job);
  if (found == runs_.end()) return counts;
  const Run& run = found->second;
  if (run.repeats)
    counts.push_back({job, 0, QSA_CATEGORY_INFORMATION, msg::kRepeatsNotStored, std::to_string(run.repeats)});
  if (run.printer_messages_left_out)
    counts.push_back({job, 0, QSA_CATEGORY_INFORMATION, msg::kPrinterMessagesNotStored,
                      std::to_string(run.printer_messages_left_out)});
  // Erasing drops both key sets, so the job's next run treats every entry as news.
  runs_.erase(found);
  return counts;
}

}  // namespace jobwarden
