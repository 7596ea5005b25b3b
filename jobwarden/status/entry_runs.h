#pragma once
// What keeps a job's history bounded while the same things keep happening to it: a host that
// refuses every retry for an hour, a printer that repeats its reports or sends them without
// pause. A run of a job lasts from one progress entry of the job to the next, and holds the
// job's attempts, each beginning where the job is scheduled. Within a run, an entry that an
// earlier attempt on the same host stored already is counted instead of stored again, as long
// as its host has not worked in between (a host that works ends its outage: what fails next is
// news again); one attempt keeps every entry it makes once. An attempt on another host than
// the one before is news whole: every change of host, a return to an earlier one included, is
// in the history. A host's activation is always stored: other programs count its announcement
// (the status window warns of a job that keeps being tried). A printer's message is counted
// when it repeats any stored one, and a job keeps at most kMostPrinterMessages of them per run,
// counting the rest; the printer's reports of the job's start and end, its outcome, are always
// stored.
// The progress entry that ends the run, or the release of a job left unfinished at exit, is
// preceded by one entry per kind of what was counted. A kill would lose those counts: each
// time a run's count doubles (1, 2, 4, ...) it is kept outside the history, so that the next
// start stores at least half of what the killed run counted, at the start of the job's next
// run, for a few writes however long the run.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

struct StatusEntry {
  std::uint32_t job = 0;
  std::uint32_t host = 0;
  std::uint32_t level = 0;
  std::uint32_t code = 0;
  std::optional<std::string> text;
};

class EntryRuns {
 public:
  static constexpr std::size_t kMostPrinterMessages = 32;

  // True when the entry (not a progress entry) is to be stored; false when it is counted.
  [[nodiscard]] bool admit(const StatusEntry& entry);
  // The counts of the job's run when they are to be kept now (the entry just counted doubled
  // them); nothing otherwise.
  [[nodiscard]] std::optional<CountedEntries> counts_to_keep(std::uint32_t job);
  // True when the run's counts were kept and are to be forgotten once stored.
  [[nodiscard]] bool counts_kept(std::uint32_t job) const;
  // A killed run's kept counts: the job's run starts with them (and they count as kept).
  void resume_counts(std::uint32_t job, const CountedEntries& counted);
  // Ends the job's run: the entries that say what was counted in it, to store first.
  std::vector<StatusEntry> end_run(std::uint32_t job);
  // The host worked: entries about it are news again in every job's run.
  void end_outage(std::uint32_t host) { ++outages_[host]; }

 private:
  struct Run {
    std::unordered_set<std::size_t> earlier;    // keys of the entries stored by earlier attempts
    std::unordered_set<std::size_t> current;    // and by the attempt under way
    std::optional<std::uint32_t> attempt_host;  // the host of the attempt under way
    std::uint32_t repeats = 0;
    std::size_t printer_messages = 0;
    std::uint32_t printer_messages_left_out = 0;
    std::uint64_t kept = 0;  // the count last kept: repeats and printer messages left out
  };
  std::size_t key_of(const StatusEntry& entry) const;

  std::unordered_map<std::uint32_t, Run> runs_;
  std::unordered_map<std::uint32_t, std::uint32_t> outages_;  // per host, how many have ended
};

}  // namespace jobwarden
