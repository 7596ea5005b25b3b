// Scheduler: the end of a session and what it means for the job.
#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

void Scheduler::SessionCompleted(std::uint64_t host_token, std::uint32_t serial, std::uint32_t end_code) {
  CTmHost* found = HostByToken(host_token);
  // A session completes once: a late or second end, or one for an unknown host, is ignored.
  if (!found || serial == 0 || found->session_serial() != serial) return;
  CTmHost& host = *found;
  host.set_session_serial(0);
  const std::int64_t now = Now();
  std::uint32_t code = end_code & 0xFFFFu;
  const bool arrived_ok = code == 0;
  bool requested_end = false;
  if (code != 0) {
    reporter_.ReportFor(host, StatusCategory::Warning, code);
    switch (host.state_message()) {
      case msg::kCompletedSuccessfully:
        host.set_state_message(msg::kSessionFailed);
        break;
      case msg::kAbortRequested:
        if (code == msg::kConnectionAborted) {
          code = 0;
          requested_end = true;
        } else {
          host.set_state_message(msg::kAbortFailed);
        }
        break;
      case msg::kCancelRequested:
        if (code == msg::kGracefullyShutDown) {
          code = 0;
          requested_end = true;
        } else {
          host.set_state_message(msg::kNotCanceled);
        }
        break;
      default:
        break;
    }
  }
  if (arrived_ok) {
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
  } else if (code != 0) {
    reporter_.ReportFor(host, StatusCategory::Warning, host.state_message());
    outcome = host.stop_flag() ? QSA_PROGRESS_FAILED : 0;
  } else {
    reporter_.ReportFor(host, StatusCategory::Information, host.state_message());
    if (host.state_message() == msg::kCompletedSuccessfully)
      outcome = QSA_PROGRESS_SUCCEEDED;
    else if (requested_end)
      outcome = host.gave_up() ? QSA_PROGRESS_FAILED : QSA_PROGRESS_CANCELLED;
  }

  if (CTmBinding* binding = host.TakeHead()) EndTransfer(host, *binding, code, outcome, host.stop_flag(), requested_end);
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

void Scheduler::EndTransfer(CTmHost& host, CTmBinding& binding, std::uint32_t code, std::uint32_t outcome, bool stopped,
                            bool requested_end) {
  CTmJob& job = binding.job();
  const bool all_destinations = job.destination_type() == kAllDestinations;
  if (outcome != 0 && !all_destinations) {
    reporter_.ReportFor(binding, StatusCategory::Progress, outcome);
    job.set_final_code(outcome);
  }
  if (code != 0 && !stopped && !job.stop_requested()) {
    // A retry: the same host for an all-destinations job, else host selection may reroute.
    if (all_destinations)
      QueueBinding(binding);
    else
      DispatchJob(job);
    return;
  }
  if (all_destinations) {
    job.NoteOutcome(code != 0 || outcome == QSA_PROGRESS_FAILED ? CTmJob::Outcome::Failed
                    : requested_end                             ? CTmJob::Outcome::Cancelled
                                                                : CTmJob::Outcome::Delivered);
    // A second destination of the job on this host stays queued and is sent as well.
    job.RemoveBinding(binding);
    if (!job.has_bindings()) ReleaseJob(job);
    return;
  }
  // Any further binding of the job here is dropped with the one that ended.
  if (CTmBinding* further = RemoveQueued(host, job.id())) job.RemoveBinding(*further);
  job.RemoveBinding(binding);
  if (code != 0 && job.has_bindings() && !job.stop_requested()) {
    DispatchJob(job);
    return;
  }
  // A transfer that failed for good never leaves the job looking printed.
  if (code != 0 && job.final_code() == QSA_PROGRESS_SUCCEEDED) job.set_final_code(QSA_PROGRESS_FAILED);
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
