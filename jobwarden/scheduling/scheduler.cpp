// Scheduler: jobs, hosts and the WorkList.
#include "jobwarden/scheduling/scheduler.h"

#include <algorithm>

#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/scheduler_session_host.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

Scheduler::Scheduler(platform::eventloop::EventLoop& loop, StatusReporter& reporter, SessionFactory& sessions,
                     Poster post, Hooks hooks)
    : loop_(loop),
      reporter_(reporter),
      sessions_(sessions),
      post_(std::move(post)),
      hooks_(std::move(hooks)),
      start_hold_off_(wall_now()) {}

Scheduler::~Scheduler() {
  StopTimer();
  // Sessions go first: they refer to their bindings and hosts.
  for (auto& host : host_list_) host->advance(HostEvent::Dropped);
}

CTmJob& Scheduler::build_job(const TmJobData& record) {
  auto owned = std::make_unique<CTmJob>(record);
  CTmJob& job = *owned;
  for (const TmDestData& destination : record.destinations) job.add_binding(host_for(destination), destination);
  job.clear_cursor();
  jobs_.emplace(&job, std::move(owned));
  // What a killed run of the job counted goes into its history ahead of this run.
  if (record.counted_before.any()) reporter_.resume_counts(job.id(), record.counted_before);
  reporter_.ReportProgress(job.id(), 0, QSA_PROGRESS_STARTED);
  job_list_.emplace(job.id(), &job);  // a held job of that id keeps its place
  return job;
}

CTmJob* Scheduler::FindJob(std::uint32_t id) const {
  auto it = job_list_.find(id);
  return it == job_list_.end() ? nullptr : it->second;
}

void Scheduler::DispatchJob(CTmJob& job) {
  // An abort or cancel was asked for: nothing more is sent.
  if (job.stop_requested()) return;
  if (!job.has_bindings()) {
    // Nothing was sent, so the job cannot have printed.
    job.set_final_code(QSA_PROGRESS_FAILED);
    ReleaseJob(job);
    return;
  }
  if (job.destination_type() == QSA_DEST_ALL) {
    for (const auto& binding : job.bindings()) QueueBinding(*binding);
    return;
  }
  // Dispatched already (a binding waits or is being sent): a second one would print it twice.
  for (const auto& binding : job.bindings())
    if (binding->queued()) return;
  QueueBinding(job.SelectHost(reporter_));
}

void Scheduler::ReleaseJob(CTmJob& job, ReleaseKind kind) {
  const std::uint32_t id = job.id();
  auto held = job_list_.find(id);
  if (held != job_list_.end() && held->second == &job) job_list_.erase(held);
  // No binding may stay queued behind its job.
  for (const auto& binding : job.bindings())
    if (binding->queued()) (void)binding->host().unqueue(*binding);  // queued, so found
  if (kind == ReleaseKind::Finished) reporter_.ReportProgress(id, 0, job.release_code());
  reporter_.ReportProgress(id, 0, QSA_STATUS_JOB_RELEASED);
  jobs_.erase(&job);
  if (hooks_.released) hooks_.released(id);
}

void Scheduler::release_if_stopped(CTmJob& job) {
  if (!job.stop_requested()) return;
  for (const auto& binding : job.bindings())
    if (binding->queued()) return;
  ReleaseJob(job, ReleaseKind::Stopped);
}

CTmHost* Scheduler::FindHost(std::uint32_t id) const {
  auto it = hosts_by_id_.find(id);
  return it == hosts_by_id_.end() ? nullptr : it->second;
}

CTmHost& Scheduler::host_for(const TmDestData& destination) {
  if (CTmHost* held = FindHost(destination.host_id)) return *held;
  host_list_.push_front(
      std::make_unique<CTmHost>(destination.host_id, destination.address, destination.timeout, wall_now()));
  CTmHost& host = *host_list_.front();
  hosts_by_id_.emplace(host.id(), &host);
  host.set_token(host_tokens_.add(host));
  host.set_session_host(std::make_unique<SchedulerSessionHost>(*this, post_, host.token()));
  return host;
}

bool Scheduler::on_work_list(const CTmHost& host) const {
  return std::find(work_list_.begin(), work_list_.end(), &host) != work_list_.end();
}

void Scheduler::put_on_work_list(CTmHost& host) {
  if (on_work_list(host)) return;
  const std::int64_t due = host.HostDueTime();
  auto it =
      std::find_if(work_list_.begin(), work_list_.end(), [due](const CTmHost* h) { return h->HostDueTime() > due; });
  work_list_.insert(it, &host);
}

void Scheduler::take_off_work_list(CTmHost& host) { std::erase(work_list_, &host); }

void Scheduler::QueueBinding(CTmBinding& binding) {
  if (binding.queued()) return;  // never twice in its host's queue
  CTmHost& host = binding.host();
  host.Enqueue(binding);
  reporter_.ReportFor(binding, StatusCategory::Diagnostic, msg::kScheduled);
  put_on_work_list(host);
}

CTmBinding* Scheduler::PopFirst(CTmHost& host) {
  if (!host.head()) return nullptr;
  reporter_.ReportFor(host, StatusCategory::Diagnostic, msg::kUnscheduled);
  return host.take_head();
}

CTmBinding* Scheduler::RemoveQueued(CTmHost& host, std::uint32_t job_id) {
  CTmBinding* binding = host.take_queued(job_id);
  // Reported in the history of the job whose binding it is.
  if (binding) reporter_.ReportStatus(StatusCategory::Diagnostic, msg::kUnscheduled, job_id, host.id());
  return binding;
}

}  // namespace jobwarden
