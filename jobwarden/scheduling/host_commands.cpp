// Scheduler: a host's back-off, and the abort, cancel and retry commands.
#include <algorithm>

#include "common/status_messages.h"
#include "jobwarden/scheduling/backoff.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

void Scheduler::HostBackoff(CTmHost& host) {
  const HostBackoffStep step = ::jobwarden::HostBackoff(host.retry_count());
  if (step.suspend_for) host.set_suspended_until(Now() + *step.suspend_for);
  if (step.give_up && !is_aborting(host.state())) {
    if (CTmBinding* head = host.Head()) {
      const std::uint32_t job = head->JobId();
      HostStopJob(host, job, StopKind::GiveUp);
      reporter_.ReportStatus(StatusCategory::Information, msg::kQueuedAborted, job, host.id());
    } else {
      HostStopAll(host, StopKind::GiveUp);
    }
  }
  host.set_retry_count(host.retry_count() + 1);
}

bool Scheduler::HostStopJob(CTmHost& host, std::uint32_t job_id, StopKind kind) {
  const bool abort = kind != StopKind::Cancel;
  const bool gave_up = kind == StopKind::GiveUp;
  if (CTmBinding* queued = RemoveQueued(host, job_id)) {
    CTmJob& job = queued->job();
    reporter_.ReportFor(*queued, StatusCategory::Information, abort ? msg::kQueuedAborted : msg::kQueuedCanceled);
    reporter_.ReportFor(*queued, StatusCategory::Progress, gave_up ? QSA_PROGRESS_FAILED : QSA_PROGRESS_CANCELLED);
    job.request_stop();
    job.NoteOutcome(gave_up ? CTmJob::Outcome::Failed : CTmJob::Outcome::Cancelled);
    job.RemoveBinding(*queued);
    return true;
  }
  CTmBinding* head = host.Head();
  if (!head || head->JobId() != job_id) return false;
  head->job().request_stop();
  reporter_.ReportFor(host, StatusCategory::Information, abort ? msg::kAbortInitiated : msg::kCancelInitiated);
  host.advance(gave_up ? HostEvent::GaveUp : abort ? HostEvent::AbortAsked : HostEvent::CancelAsked);
  if (CSession* session = host.session()) abort ? session->Abort() : session->Cancel();
  return true;
}

void Scheduler::HostStopAll(CTmHost& host, StopKind kind) {
  while (host.queue().size() > 1) {
    if (!HostStopJob(host, host.queue().back()->JobId(), kind)) break;
  }
  if (CTmBinding* head = host.Head()) HostStopJob(host, head->JobId(), kind);
}

void Scheduler::StopJob(std::uint32_t job_id, StopKind kind) {
  bool found = false;
  const std::vector<CTmHost*> hosts = work_list_;
  for (CTmHost* host : hosts) {
    found = HostStopJob(*host, job_id, kind) || found;
    if (!host->HasWork()) TakeOffWorkList(*host);
  }
  if (!found)
    reporter_.ReportInformation(job_id, 0, kind == StopKind::Cancel ? msg::kNotCancelled : msg::kNotAborted);
}

void Scheduler::StopAll(StopKind kind) {
  const std::vector<CTmHost*> hosts = work_list_;
  for (CTmHost* host : hosts) {
    HostStopAll(*host, kind);
    if (!host->HasWork()) TakeOffWorkList(*host);
  }
}

void Scheduler::RetryHost(std::uint32_t host_id) {
  CTmHost* host = FindHost(host_id);
  if (!host) return;
  const std::int64_t now = Now();
  if (host->SuspendedInto(now)) host->EndSuspension(now);
  // A retry the user asked for is news: what happens next is stored again.
  reporter_.end_outage(host_id);
  if (host->HasWork()) {
    TakeOffWorkList(*host);
    PutOnWorkList(*host);
  }
}

}  // namespace jobwarden
