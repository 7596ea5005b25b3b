/*
 * Turns a job's status history and completion state into an outcome text and a detail text for the
 * status line. read_job_history fetches the job's records from the library in the order they come.
 * summarize_status scans them from the newest entry back: the outcome comes from the first
 * progress code it meets and the detail from the decoded entry texts. When the history gives no
 * outcome, the completion state supplies it.
 */
#include "deskpane/status_line/status_summary.h"

#include <cstddef>
#include <vector>

#include "common/status_messages.h"
#include "deskpane/status_line/status_text.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {

namespace msg = pellanor::common::msg;

namespace {

// Newest first down to the second entry: the oldest is never looked at.
std::string outcome_from_history(const std::vector<HistoryEntry>& history) {
  // Needs a non-empty history, which summarize_status ensures; with one entry the loop does not
  // run and the outcome is empty.
  for (std::size_t i = history.size() - 1; i >= 1; --i) {
    switch (history[i].code) {
      case QSA_PROGRESS_SUCCEEDED: return "Job Printed";
      case QSA_PROGRESS_CANCELLED: return "Job Cancelled";
      case QSA_PROGRESS_FAILED: return "Job Failed";
      default: break;
    }
  }
  return {};
}

std::string outcome_from_state(std::optional<std::uint32_t> completion_status) {
  if (!completion_status) return {};
  // Only the state bits are compared; other bits, such as QSA_JOB_WARNINGS, are masked off.
  switch (*completion_status & QSA_JOB_STATE_MASK) {
    case QSA_JOB_STARTED: return "Job Started";
    case QSA_JOB_QUEUED: return "Job Queued";
    case QSA_JOB_PRINTING: return "Job Printing";
    case QSA_JOB_PRINTED: return "Job Printed";
    case QSA_JOB_SUBMITTED: return "Job Submitted";
    case QSA_JOB_CANCELLED: return "Job Cancelled";
    default: return {};
  }
}

// A text that used all its parameters is taken; "Job succeeded" gives way to an older text.
void find_detail(const std::vector<HistoryEntry>& history, StatusSummary& summary) {
  for (std::size_t i = history.size() - 1; i >= 1; --i) {
    // Records the code of each entry looked at, so afterwards it holds the last one examined.
    summary.looked_code = history[i].code;
    StatusParameters parameters = split_lines(history[i].text);
    const std::string decoded = decode_status_entry(history[i].category, history[i].code, parameters);
    // A printer status entry is always taken, even when its decoded text is empty, and it ends the
    // search.
    if (history[i].code == msg::kPrinterStatus) {
      summary.detail = decoded;
      return;
    }
    // Parameters left over after decoding end the search, keeping the detail a newer entry set, if
    // any.
    if (!parameters.empty()) return;
    if (!decoded.empty()) {
      summary.detail = decoded;
      // E.g. the newest text is "Job succeeded" and an older one says the printer is offline: the
      // older one, when reached, replaces it.
      if (decoded != "Job succeeded") return;
    }
  }
}

}  // namespace

std::optional<StatusSummary> summarize_status(const std::vector<HistoryEntry>& history,
                                              std::optional<std::uint32_t> completion_status) {
  // A job without history yet (a new one, Submitted) shows its state, not the last job's texts.
  if (history.empty() && !completion_status) return std::nullopt;
  StatusSummary summary;
  if (history.empty()) {
    // No history yet, so the outcome is the state's text alone, with no detail and no warnings
    // suffix.
    summary.outcome = outcome_from_state(completion_status);
    return summary;
  }
  summary.outcome = outcome_from_history(history);
  find_detail(history, summary);
  // The state is the fallback when no progress code was found.
  if (summary.outcome.empty()) summary.outcome = outcome_from_state(completion_status);
  // E.g. "Job Printed" becomes "Job Printed (Has Warnings)" when the warnings bit is set in the
  // completion status.
  if (completion_status && (*completion_status & QSA_JOB_WARNINGS) != 0) summary.outcome += " (Has Warnings)";
  // A detail that only repeats the outcome is dropped.
  if (summary.detail == summary.outcome) summary.detail.clear();
  return summary;
}

std::vector<HistoryEntry> read_job_history(std::uint32_t job_id) {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records_for(qsaGetJobStatus, job_id);
  std::vector<HistoryEntry> history;
  for (const JobStatusEntry& entry : buffer.records<JobStatusEntry>())
    history.push_back(
        {static_cast<StatusCategory>(entry.Category), entry.Code, entry.Text ? entry.Text : "", entry.Extra});
  return history;
}

}  // namespace deskpane
