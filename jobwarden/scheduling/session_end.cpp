// Scheduler: the end of a session and what it means for the job.
#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

void Scheduler::SessionCompleted(std::uint64_t host_token, std::uint32_t serial, TransferEnd end) {
  CTmHost* found = HostByToken(host_token);
  // A session completes once: a late or second end, or one for an unknown host, is ignored.
  if (!found || serial == 0 || found->session_serial() != serial) return;
  CTmHost& host = *found;
  host.set_session_serial(0);
  const std::int64_t now = Now();
  if (end.failed()) {
    reporter_.ReportFor(host, StatusCategory::Warning, end.message);
    end = Settle(host, end);
  }
  if (end.delivered()) {
    if (host.use_configured_address() && host.session()) {
      host.set_resolved_address(host.session()->ResolvedAddress(), now + CTmHost::kAddressCacheTime);
      host.set_use_configured_address(false);
      if (host.SuspendedInto(now)) host.EndSuspension(now);
    }
    // A host that worked starts counting its failures afresh.
    host.set_retry_count(0);
    reporter_.end_outage(host.id());
  }

  std::uint32_t outcome = 0;
  if (host.SuspendedInto(now)) {
    reporter_.ReportFor(host, StatusCategory::Information, msg::kHostFailedRerouting);
  } else if (end.failed()) {
    reporter_.ReportFor(host, StatusCategory::Warning, host.state_message());
    outcome = end.next == TransferEnd::Next::Fail ? QSA_PROGRESS_FAILED : 0;
  } else {
    reporter_.ReportFor(host, StatusCategory::Information, host.state_message());
    if (host.state_message() == msg::kCompletedSuccessfully)
      outcome = QSA_PROGRESS_SUCCEEDED;
    else if (end.next == TransferEnd::Next::Stopped)
      outcome = QSA_PROGRESS_CANCELLED;
    else if (end.next == TransferEnd::Next::GaveUp)
      outcome = QSA_PROGRESS_FAILED;
  }

  if (CTmBinding* binding = host.TakeHead()) EndTransfer(host, *binding, end, outcome);
  // A delivered job is recorded as delivered before its host sends anything else: a program
  // that is killed now sends at most the jobs whose record was under way again, not a backlog
  // of them. The loop does not wait for it; the host waits for the store's confirmation, which
  // names it by token, as it may come after the host or this scheduler is gone.
  if (outcome == QSA_PROGRESS_SUCCEEDED) {
    host.set_awaiting_store(true);
    reporter_.WhenStored([post = post_, token = host.token()] { post(TM_DELIVERY_STORED, 0, token); });
  }

  host.set_stop_flag(false);
  host.set_gave_up(false);
  host.session_slot().reset();
  --active_count_;
  HostFinished(host);
  post_(TM_HOST_COMPLETED, 0, host.token());
}

// A failed end of a session that was asked to stop: the end that was asked for is a stop, any
// other end fails the binding for good.
TransferEnd Scheduler::Settle(CTmHost& host, TransferEnd end) {
  switch (host.state_message()) {
    case msg::kCompletedSuccessfully:
      host.set_state_message(msg::kSessionFailed);
      break;
    case msg::kAbortRequested:
      if (end.message == msg::kConnectionAborted)
        return {end.message, host.gave_up() ? TransferEnd::Next::GaveUp : TransferEnd::Next::Stopped};
      host.set_state_message(msg::kAbortFailed);
      break;
    case msg::kCancelRequested:
      if (end.message == msg::kGracefullyShutDown)
        return {end.message, host.gave_up() ? TransferEnd::Next::GaveUp : TransferEnd::Next::Stopped};
      host.set_state_message(msg::kNotCanceled);
      break;
    default:
      break;
  }
  if (host.stop_flag()) end.next = TransferEnd::Next::Fail;
  return end;
}

void Scheduler::EndTransfer(CTmHost& host, CTmBinding& binding, TransferEnd end, std::uint32_t outcome) {
  CTmJob& job = binding.job();
  const bool all_destinations = job.destination_type() == kAllDestinations;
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
    job.NoteOutcome(end.failed() || outcome == QSA_PROGRESS_FAILED ? CTmJob::Outcome::Failed
                    : stopped                                    ? CTmJob::Outcome::Cancelled
                                                                 : CTmJob::Outcome::Delivered);
    // A second destination of the job on this host stays queued and is sent as well.
    job.RemoveBinding(binding);
    if (!job.has_bindings()) ReleaseJob(job);
    return;
  }
  // Any further binding of the job here is dropped with the one that ended.
  if (CTmBinding* further = RemoveQueued(host, job.id())) job.RemoveBinding(*further);
  job.RemoveBinding(binding);
  if (end.failed() && job.has_bindings() && !job.stop_requested()) {
    DispatchJob(job);
    return;
  }
  // A transfer that failed for good never leaves the job looking printed.
  if (end.failed() && job.final_code() == QSA_PROGRESS_SUCCEEDED) job.set_final_code(QSA_PROGRESS_FAILED);
  ReleaseJob(job);
}

void Scheduler::DeliveryStored(CTmHost& host) {
  if (!host.awaiting_store()) return;
  host.set_awaiting_store(false);
  HostFinished(host);
}

void Scheduler::HostFinished(CTmHost& host) {
  if (!OnWorkList(host)) return;
  TakeOffWorkList(host);
  const std::int64_t now = Now();
  if (!host.SuspendedInto(now)) {
    if (host.HasWork()) PutOnWorkList(host);
    return;
  }
  // A suspended host hands its bindings on to hosts that are available sooner; a binding it
  // is sending meanwhile stays.
  std::vector<CTmBinding*> bindings;
  CTmBinding* sending = host.Busy() || host.stop_flag() ? host.TakeHead() : nullptr;
  while (CTmBinding* binding = PopFirst(host)) bindings.push_back(binding);
  if (sending) host.Enqueue(*sending);
  for (CTmBinding* binding : bindings) {
    if (binding->job().destination_type() == kAllDestinations)
      QueueBinding(*binding);
    else
      QueueBinding(binding->job().SelectHost(reporter_));
  }
  if (host.HasWork()) PutOnWorkList(host);
}

}  // namespace jobwarden
