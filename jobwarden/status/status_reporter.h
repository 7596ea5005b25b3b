#pragma once
// The one reporting path of the task manager: every step of a job becomes a status entry in
// the job's history. There is no log: a report the library refuses ends the program. What
// repeats within a run of the job is counted rather than stored again (see EntryRuns).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "jobwarden/status/entry_runs.h"
#include "jobwarden/status/status_source.h"
#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

enum class Level : std::uint32_t { Progress = 0, Warning = 1, Information = 2, Diagnostic = 3, Prompt = 5 };

// Progress codes of the task manager's reports.
namespace progress {
inline constexpr std::uint32_t kStarted = 0;
inline constexpr std::uint32_t kTransformed = 1;
inline constexpr std::uint32_t kSucceeded = 2;
inline constexpr std::uint32_t kCancelled = 3;
inline constexpr std::uint32_t kFailed = 4;
inline constexpr std::uint32_t kAwaitingDestination = 6;
inline constexpr std::uint32_t kJobReleased = 77;  // only announced, never stored
}  // namespace progress

class StatusReporter {
 public:
  // `on_refused` runs when the library refuses a report (the program then ends).
  StatusReporter(JobStore& store, std::function<void()> on_refused)
      : store_(store), on_refused_(std::move(on_refused)) {}

  void ReportStatus(Level level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                    const std::optional<std::string>& text = std::nullopt);
  // The text is the table's message with that identifier (empty when it lacks one).
  void ReportStatusText(Level level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                        std::uint32_t string_id);

  void ReportProgress(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(Level::Progress, code, job, host);
  }
  void ReportWarning(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(Level::Warning, code, job, host);
  }
  void ReportInformation(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(Level::Information, code, job, host);
  }
  void ReportDiagnostic(std::uint32_t job, std::uint32_t host, std::uint32_t code) {
    ReportStatus(Level::Diagnostic, code, job, host);
  }
  // Runs `stored` once every report made so far is stored, without waiting for it: it may run
  // on the store's thread, so it can only post a message.
  void WhenStored(std::function<void()> stored) { store_.when_stored(std::move(stored)); }
  // The host worked, or the user asked to retry it: what fails on it next is stored again.
  void end_outage(std::uint32_t host) { runs_.end_outage(host); }
  // The store the reports go to: any other library call is made through it.
  JobStore& store() const { return store_; }
  // On behalf of an object: its job and host.
  void ReportFor(const CStatusSource& source, Level level, std::uint32_t code,
                 const std::optional<std::string>& text = std::nullopt) {
    ReportStatus(level, code, source.JobId(), source.HostId(), text);
  }

 private:
  void store_entry(const StatusEntry& entry);

  JobStore& store_;
  EntryRuns runs_;
  std::function<void()> on_refused_;
};

}  // namespace jobwarden
