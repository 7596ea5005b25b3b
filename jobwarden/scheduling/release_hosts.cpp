// Scheduler: the end of the program.
#include "common/status_messages.h"
#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

bool Scheduler::stop_sessions(bool keep_answered) {
  StopTimer();
  bool kept = false;
  for (auto& host : host_list_) {
    // A session that waits only for its server's last answer keeps running, and the return value
    // says so; every other host's session is dropped.
    if (keep_answered && host->session() && host->session()->awaits_last_answer()) {
      kept = true;
      continue;
    }
    // Dropping a session closes its connection; its binding stays queued and pending.
    host->advance(HostEvent::Dropped);
  }
  return kept;
}

bool Scheduler::sending() const {
  for (const auto& host : host_list_)
    if (host->busy()) return true;
  return false;
}

void Scheduler::release_hosts() {
  StopTimer();
  for (auto& host : host_list_) ReleaseHost(*host);
  // Every host was emptied above, so the work list and the count of running sessions are reset to
  // match.
  work_list_.clear();
  active_count_ = 0;
}

void Scheduler::ReleaseHost(CTmHost& host) {
  // The session is dropped first, so no binding that is taken below is still being sent.
  host.advance(HostEvent::Dropped);
  while (CTmBinding* binding = host.head()) {
    reporter_.ReportFor(host, StatusCategory::Information, msg::kPendingAtShutdown);
    host.take_head();
    CTmJob& job = binding->job();
    job.remove_binding(*binding);
    // A job goes only with its last binding, and AtExit reports no final code for it.
    if (!job.has_bindings()) ReleaseJob(job, ReleaseKind::AtExit);
  }
}

}  // namespace jobwarden
