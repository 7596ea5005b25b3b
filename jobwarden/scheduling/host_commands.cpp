// Scheduler: a host's back-off, and the abort, cancel and retry commands.
#include <algorithm>

#include "common/status_messages.h"
#include "jobwarden/scheduling/backoff.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

// Every failure counts, but only the job of the session that failed is given up, and only
// while its end is awaited: a back-off that arrives after its session ended (an abort of a
// session that had already failed posts one more) must not stop the job queued next.
void Scheduler::host_backoff(CTmHost& host, std::uint32_t session_serial) {
  const HostBackoffStep step = ::jobwarden::host_backoff(host.retry_count());
  if (step.suspend_for) host.set_suspended_until(wall_now() + *step.suspend_for);
  CTmBinding* sent = host.awaits(session_serial) ? host.head() : nullptr;
  if (step.give_up && sent && !is_aborting(host.state())) {
    const std::uint32_t job = sent->JobId();
    (void)host_stop_job(host, job, StopKind::GiveUp);  // the head's job: always found
    reporter_.ReportStatus(StatusCategory::Information, msg::kQueuedAborted, job, host.id());
  }
  host.set_retry_count(host.retry_count() + 1);
}

bool Scheduler::host_stop_job(CTmHost& host, std::uint32_t job_id, StopKind kind) {
  const bool abort = kind != StopKind::Cancel;
  const bool gave_up = kind == StopKind::GiveUp;
  if (CTmBinding* queued = RemoveQueued(host, job_id)) {
    CTmJob& job = queued->job();
    reporter_.ReportFor(*queued, StatusCategory::Information, abort ? msg::kQueuedAborted : msg::kQueuedCanceled);
    reporter_.ReportFor(*queued, StatusCategory::Progress, gave_up ? QSA_PROGRESS_FAILED : QSA_PROGRESS_CANCELLED);
    job.request_stop();
    job.note_outcome(gave_up ? CTmJob::Outcome::Failed : CTmJob::Outcome::Cancelled);
    job.remove_binding(*queued);
    release_if_stopped(job);
    return true;
  }
  CTmBinding* head = host.head();
  if (!head || head->JobId() != job_id) return false;
  head->job().request_stop();
  reporter_.ReportFor(host, StatusCategory::Information, abort ? msg::kAbortInitiated : msg::kCancelInitiated);
  host.advance(gave_up ? HostEvent::GaveUp : abort ? HostEvent::AbortAsked : HostEvent::CancelAsked);
  if (CSession* session = host.session()) abort ? session->Abort() : session->Cancel();
  return true;
}

void Scheduler::host_stop_all(CTmHost& host, StopKind kind) {
  while (host.queue().size() > 1) {
    if (!host_stop_job(host, host.queue().back()->JobId(), kind)) break;
  }
  if (CTmBinding* head = host.head()) (void)host_stop_job(host, head->JobId(), kind);  // always found
}

void Scheduler::stop_job(std::uint32_t job_id, StopKind kind) {
  bool found = false;
  const std::vector<CTmHost*> hosts = work_list_;
  for (CTmHost* host : hosts) {
    found = host_stop_job(*host, job_id, kind) || found;
    if (!host->has_work()) take_off_work_list(*host);
  }
  if (!found) reporter_.ReportInformation(job_id, 0, kind == StopKind::Cancel ? msg::kNotCancelled : msg::kNotAborted);
}

void Scheduler::stop_all(StopKind kind) {
  const std::vector<CTmHost*> hosts = work_list_;
  for (CTmHost* host : hosts) {
    host_stop_all(*host, kind);
    if (!host->has_work()) take_off_work_list(*host);
  }
}

void Scheduler::RetryHost(std::uint32_t host_id) {
  CTmHost* host = FindHost(host_id);
  if (!host) return;
  const std::int64_t now = wall_now();
  if (host->suspended_into(now)) host->end_suspension(now);
  // A retry the user asked for is news: what happens next is stored again.
  reporter_.end_outage(host_id);
  if (host->has_work()) {
    take_off_work_list(*host);
    put_on_work_list(*host);
  }
}

}  // namespace jobwarden
