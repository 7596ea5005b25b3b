#include "jobwarden/status/status_reporter.h"

#include "common/status_messages.h"

namespace jobwarden {

void StatusReporter::store_entry(const StatusEntry& entry) {
  if (!store_.set_job_status(entry.job, entry.host, entry.level, entry.code, entry.text) && on_refused_) on_refused_();
}

void StatusReporter::ReportStatus(StatusCategory level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                                  const std::optional<std::string>& text) {
  // Level and code travel as 16-bit numbers.
  const StatusEntry entry{job, host, static_cast<std::uint32_t>(level) & 0xFFFFu, code & 0xFFFFu, text};
  // The program's own entries (job 0) never repeat in a loop, and a prompt asks for an answer.
  if (job == 0 || level == StatusCategory::Prompt) return store_entry(entry);
  if (level != StatusCategory::Progress) {
    if (runs_.admit(entry)) {
      store_entry(entry);
    } else if (const std::optional<CountedEntries> counted = runs_.counts_to_keep(job)) {
      keep_counts(job, *counted);
    }
    return;
  }
  // A job released unfinished (the program ends) keeps what was counted in its run as well.
  const bool kept = runs_.counts_kept(job);
  for (const StatusEntry& count : runs_.end_run(job)) store_entry(count);
  if (kept) keep_counts(job, {});
  store_entry(entry);
}

void StatusReporter::keep_counts(std::uint32_t job, const CountedEntries& counted) {
  if (!store_.set_counted_entries(job, counted) && on_refused_) on_refused_();
}

void StatusReporter::ReportStatusText(StatusCategory level, std::uint32_t code, std::uint32_t job, std::uint32_t host,
                                      std::uint32_t string_id) {
  ReportStatus(level, code, job, host, std::string(pellanor::common::status_message_text(string_id & 0xFFFFu)));
}

}  // namespace jobwarden
