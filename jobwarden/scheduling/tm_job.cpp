/*
 * Builds a job from its store record and owns its bindings in a list, so each binding keeps its
 * address while host queues point at it. A mutable cursor walks the bindings for FirstBinding and
 * NextBinding, and Owner also resets it. SelectHost picks the binding to send through, and
 * note_outcome feeds release_code for all-destinations jobs.
 */
#include "jobwarden/scheduling/tm_job.h"

#include <algorithm>

#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/tm_host.h"
#include "jobwarden/status/status_reporter.h"
#include "platform/identity/machine_name.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

// The library records a job of a user who has no HostName value as from "<unknown>": such a
// job comes from this machine, and says so by its name.
std::string submitting_host_of(const std::string& recorded) {
  if (recorded != "<unknown>") return recorded;
  // When the machine name cannot be read, the recorded text stays.
  return platform::identity::machine_name().value_or(recorded);
}

}  // namespace

// A copy count of 0 becomes 1. The cursor starts at the end, so NextBinding gives nullptr until
// FirstBinding or Owner is called.
CTmJob::CTmJob(const TmJobData& record)
    : id_(record.id),
      queue_id_(record.queue_id),
      print_time_(record.print_time),
      user_name_(record.user_name),
      submitting_host_(submitting_host_of(record.host_name)),
      document_name_(record.name),
      print_file_(record.temp_file),
      control_file_(record.cf_file),
      destination_type_(record.destination_type),
      print_options_(record.print_options),
      copy_count_(record.copy_count == 0 ? 1 : record.copy_count),
      dynamic_(record.destination_type == QSA_DEST_DYNAMIC),
      dynamic_destination_(record.dyna_dest),
      dynamic_attributes_(record.dyna_dest_attrs),
      transformation_count_(record.transformation_count),
      final_code_(QSA_PROGRESS_SUCCEEDED),
      cursor_(bindings_.end()) {}

const CStatusSource* CTmJob::Owner() const {
  cursor_ = bindings_.begin();
  return bindings_.empty() ? nullptr : bindings_.front().get();
}

CTmBinding& CTmJob::add_binding(CTmHost& host, const TmDestData& destination) {
  bindings_.push_back(std::make_unique<CTmBinding>(*this, host, destination, copy_count_));
  return *bindings_.back();
}

void CTmJob::move_to_front(CTmBinding& binding) {
  auto it = std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& b) { return b.get() == &binding; });
  // splice relinks the node, so the binding, its address and any iterator to it, the cursor
  // included, stay valid.
  if (it != bindings_.end()) bindings_.splice(bindings_.begin(), bindings_, it);
}

void CTmJob::remove_binding(CTmBinding& binding) {
  auto it = std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& b) { return b.get() == &binding; });
  if (it == bindings_.end()) return;
  // A cursor on the removed binding is parked at the end, so a later NextBinding gives nullptr.
  if (cursor_ == it) cursor_ = bindings_.end();
  bindings_.erase(it);
}

CTmBinding* CTmJob::FirstBinding() const {
  cursor_ = bindings_.begin();
  return cursor_ == bindings_.end() ? nullptr : cursor_->get();
}

CTmBinding* CTmJob::NextBinding() const {
  if (cursor_ == bindings_.end()) return nullptr;
  ++cursor_;
  return cursor_ == bindings_.end() ? nullptr : cursor_->get();
}

CTmBinding& CTmJob::SelectHost(StatusReporter& reporter) const {
  const std::int64_t now = wall_now();
  const std::int64_t job_due = std::max(print_time_, now);
  auto availability = [now](const CTmBinding& b) { return std::max(b.host().AvailableTime(now), b.next_try()); };
  auto it = bindings_.begin();
  CTmBinding* candidate = it->get();
  std::int64_t candidate_at = availability(*candidate);
  // The first binding is read without a check, so the job needs at least one. The walk stops once
  // the candidate is available by the job's due time, and a later binding wins only when it is
  // strictly earlier. Example: now is 100 and the print time is 90, so the job is due at 100. The
  // first host is suspended until 150. The second host is free, so it gives 100 and the walk ends.
  for (++it; candidate_at > job_due && it != bindings_.end(); ++it) {
    const std::int64_t at = availability(**it);
    if (at < candidate_at) {
      candidate = it->get();
      candidate_at = at;
    } else {
      reporter.ReportFor(**it, StatusCategory::Diagnostic, msg::kHostSuspended, (*it)->host().address());
    }
  }
  // Even the chosen binding still waits for its own next try.
  if (candidate->next_try() > now) reporter.ReportFor(*candidate, StatusCategory::Diagnostic, msg::kAllHostsSuspended);
  return *candidate;
}

void CTmJob::note_outcome(Outcome outcome) {
  if (outcome == Outcome::Delivered) delivered_ = true;
  if (outcome == Outcome::Cancelled) cancelled_ = true;
  if (outcome == Outcome::Failed) failed_ = true;
}

std::uint32_t CTmJob::release_code() const {
  // Other jobs report final_code_ as it stands. For an all-destinations job, one delivery outranks
  // a cancel, which outranks a failure.
  if (destination_type_ != QSA_DEST_ALL) return final_code_;
  if (delivered_) return QSA_PROGRESS_SUCCEEDED;
  if (cancelled_) return QSA_PROGRESS_CANCELLED;
  if (failed_) return QSA_PROGRESS_FAILED;
  return final_code_;
}

}  // namespace jobwarden
