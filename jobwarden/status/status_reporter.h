#pragma once
// The one reporting path of the task manager: every step of a job becomes a status entry in
// the job's history. There is no log: a report the library refuses ends the program. What
// repeats within a run of the job is counted rather than stored again (see EntryRuns).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/status/entry_runs.h"
#include "jobwarden/status/status_source.h"
#include "spoolcore/spoolcore_types.h"

namespace jobwarden {

class StatusReporter {
 public:
  // `on_refused` runs when the library refuses a report (the program then ends).
  StatusReporter(JobStore& store, std::function<void()> on_refused)
      : store_(store), on_refused_(std::move(on_refused)) {}

  // The code of a Progress report is a ProgressCode (QSA_PROGRESS_*) or the signal
  // QSA_STATUS_JOB_RELEASED; any other report's code is an identifier of the status message
  // table (pellanor::common::msg).
  void ReportStatus(StatusCategory level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                    const std::optional<std::string>& text = std::nullopt);
  // The text is the table's message with that identifier (empty when it lacks one).
  void ReportStatusText(StatusCategory level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                        std::uint32_t string_id);

  void ReportProgress(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(StatusCategory::Progress, code, job, host);
  }
  void ReportWarning(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(StatusCategory::Warning, code, job, host);
  }
  void ReportInformation(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(StatusCategory::Information, code, job, host);
  }
  void ReportDiagnostic(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(StatusCategory::Diagnostic, code, job, host);
  }
  // Runs `stored` once every report made so far is stored, without waiting for it: it may run
  // on the store's thread, so it can only post a message.
  void when_stored(std::function<void()> stored) { store_.when_stored(std::move(stored)); }
  // Runs `stored` once every report made so far for `job` is stored, ahead of other jobs'.
  void when_job_stored(std::uint32_t job, std::function<void()> stored) {
    store_.when_job_stored(job, std::move(stored));
  }
  // A job taken up again after a kill: the counts its last run kept are stored as its first
  // run ends, which is at once, with its Started entry.
  void resume_counts(std::uint32_t job, const CountedEntries& counted) { runs_.resume_counts(job, counted); }
  // The host worked, or the user asked to retry it: what fails on it next is stored again.
  void end_outage(std::uint32_t host) { runs_.end_outage(host); }
  // The store the reports go to: any other library call is made through it.
  JobStore& store() const { return store_; }
  // On behalf of an object: its job and host.
  void ReportFor(const CStatusSource& source, StatusCategory level, std::uint32_t code,
                 const std::optional<std::string>& text = std::nullopt) {
    ReportStatus(level, code, source.JobId(), source.HostId(), text);
  }

 private:
  void store_entry(const StatusEntry& entry);
  void keep_counts(std::uint32_t job, const CountedEntries& counted);

  JobStore& store_;
  EntryRuns runs_;
  std::function<void()> on_refused_;
};

}  // namespace jobwarden
