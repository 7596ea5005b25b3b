// Scheduler: the end of a session and what it means for the job.
#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

void Scheduler::SessionCompleted(std::uint64_t host_token, std::uint32_t serial, TransferEnd end) {
  CTmHost* found = host_by_token(host_token);
  // A session completes once: a late or second end, or one for an unknown host, is ignored.
  if (!found || !found->awaits(serial)) return;
  CTmHost& host = *found;
  const std::int64_t now = wall_now();
  if (end.failed()) reporter_.ReportFor(host, StatusCategory::Warning, end.message);
  end = settled_end(host.state(), end);
  if (end.delivered()) {
    if (host.use_configured_address() && host.session()) {
      host.set_resolved_address(host.session()->ResolvedAddress(), now + CTmHost::kAddressCacheTime);
      host.set_use_configured_address(false);
      if (host.suspended_into(now)) host.end_suspension(now);
    }
    // A host that worked starts counting its failures afresh.
    host.set_retry_count(0);
    reporter_.end_outage(host.id());
  }
  const std::uint32_t outcome = report_session_end(host, end, now);
  std::uint32_t job_id = 0;
  if (CTmBinding* binding = host.take_head()) {
    job_id = binding->job().id();
    end_transfer(host, *binding, end, outcome);
  }
  // The host goes on while its delivered job is recorded as delivered, but its next delivery
  // ends only once the record is stored (CTmHost::kMostUnstoredDeliveries): a program that is
  // killed now sends again at most the jobs whose record was under way, not a backlog of them.
  // The record goes ahead of the entries of other jobs that wait, so that the window stays
  // short whatever the backlog. The loop does not wait for it; the store's confirmation names
  // the host by token, as it may come after the host or this scheduler is gone.
  if (outcome == QSA_PROGRESS_SUCCEEDED)
    reporter_.when_job_stored(job_id, [post = post_, token = host.token()] { post(TM_DELIVERY_STORED, 0, token); });
  host.advance(outcome == QSA_PROGRESS_SUCCEEDED ? HostEvent::Printed : HostEvent::Ended);
  --active_count_;
  HostFinished(host);
  post_(TM_HOST_COMPLETED, 0, host.token());
}

// Reports the host's end of the session; the job's progress code that follows from it, or 0
// when the job's final code stays as it is (a transfer that completed although it was asked
// to stop, a host whose suspension reroutes its work).
std::uint32_t Scheduler::report_session_end(CTmHost& host, const TransferEnd& end, std::int64_t now) {
  if (host.suspended_into(now)) {
    reporter_.ReportFor(host, StatusCategory::Information, msg::kHostFailedRerouting);
    return 0;
  }
  const std::uint16_t message = end_message(host.state(), end);
  reporter_.ReportFor(host, end.failed() ? StatusCategory::Warning : StatusCategory::Information, message);
  switch (end.next) {
    case TransferEnd::Next::Done: return host.state() == HostState::Sending ? QSA_PROGRESS_SUCCEEDED : 0;
    case TransferEnd::Next::Retry: return 0;
    case TransferEnd::Next::Fail:
    case TransferEnd::Next::GaveUp: return QSA_PROGRESS_FAILED;
    case TransferEnd::Next::Stopped: return QSA_PROGRESS_CANCELLED;
  }
  return 0;
}

void Scheduler::end_transfer(CTmHost& host, CTmBinding& binding, TransferEnd end, std::uint32_t outcome) {
  CTmJob& job = binding.job();
  const bool all_destinations = job.destination_type() == QSA_DEST_ALL;
  if (outcome != 0 && !all_destinations) {
    reporter_.ReportFor(binding, StatusCategory::Progress, outcome);
    job.set_final_code(outcome);
  }
  if (end.next == TransferEnd::Next::Retry && !job.stop_requested()) {
    // A retry: the same host for an all-destinations job, else host selection may reroute.
    if (all_destinations)
      QueueBinding(binding);
    else
      DispatchJob(job);
    return;
  }
  if (all_destinations) {
    const bool stopped = end.next == TransferEnd::Next::Stopped || end.next == TransferEnd::Next::GaveUp;
    job.note_outcome(end.failed() || outcome == QSA_PROGRESS_FAILED ? CTmJob::Outcome::Failed
                     : stopped                                      ? CTmJob::Outcome::Cancelled
                                                                    : CTmJob::Outcome::Delivered);
    // A second destination of the job on this host stays queued and is sent as well.
    job.remove_binding(binding);
    if (!job.has_bindings()) ReleaseJob(job);
    return;
  }
  // Any further binding of the job here is dropped with the one that ended.
  if (CTmBinding* further = RemoveQueued(host, job.id())) job.remove_binding(*further);
  job.remove_binding(binding);
  if (end.failed() && job.has_bindings() && !job.stop_requested()) {
    DispatchJob(job);
    return;
  }
  // A transfer that failed for good never leaves the job looking printed.
  if (end.failed() && job.final_code() == QSA_PROGRESS_SUCCEEDED) job.set_final_code(QSA_PROGRESS_FAILED);
  ReleaseJob(job);
}

void Scheduler::job_number_taken(std::uint64_t host_token, std::uint32_t serial, std::uint32_t number) {
  CTmHost* host = host_by_token(host_token);
  if (!host || !host->awaits(serial) || !host->session()) return;
  host->session()->job_number_taken(number);
}

void Scheduler::delivery_stored(CTmHost& host) {
  host.advance(HostEvent::Stored);
  if (!host.delivery_may_end()) return;
  if (CSession* session = host.session()) {
    session->delivery_may_end();
  } else {
    HostFinished(host);  // a host whose session could not hold its end starts it now
  }
}

void Scheduler::HostFinished(CTmHost& host) {
  if (!on_work_list(host)) return;
  take_off_work_list(host);
  const std::int64_t now = wall_now();
  if (!host.suspended_into(now)) {
    if (host.has_work()) put_on_work_list(host);
    return;
  }
  // A suspended host hands its bindings on to hosts that are available sooner; a binding it
  // is sending meanwhile stays.
  std::vector<CTmBinding*> bindings;
  CTmBinding* sending = host.busy() ? host.take_head() : nullptr;
  while (CTmBinding* binding = PopFirst(host)) bindings.push_back(binding);
  if (sending) host.Enqueue(*sending);
  for (CTmBinding* binding : bindings) {
    if (binding->job().destination_type() == QSA_DEST_ALL)
      QueueBinding(*binding);
    else
      QueueBinding(binding->job().SelectHost(reporter_));
  }
  if (host.has_work()) put_on_work_list(host);
}

}  // namespace jobwarden
