#include "jobwarden/app/task_manager.h"

#include <algorithm>
#include <unordered_set>

#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

CTaskManagerApp::CTaskManagerApp(Services services)
    : services_(std::move(services)), reporter_(services_.store, [this] { Shutdown(-1); }) {
  scheduler_ = std::make_unique<Scheduler>(
      services_.loop, reporter_, services_.sessions, services_.post,
      Scheduler::Hooks{[this] { RunScheduler(); }, [this] { return state_ == SchedulerState::ShuttingDown; },
                       [this](std::uint32_t job) { jobs_read_.note_released(job); }});
  if (services_.selection) services_.selection->attach(*scheduler_);
}

CTaskManagerApp::~CTaskManagerApp() = default;

void CTaskManagerApp::Start() {
  state_ = SchedulerState::Idle;
  read_all_jobs();
  RunScheduler();
}

bool CTaskManagerApp::DispatchThreadMessage(const platform::ipc::Message& message) {
  if (state_ == SchedulerState::ShuttingDown) {
    answer_during_end(message);
    return true;
  }
  switch (message.message) {
    case TM_HOST_COMPLETED:
      if (CTmHost* host = scheduler_->host_by_token(message.lparam)) scheduler_->HostFinished(*host);
      RunScheduler();
      return true;
    case TM_DELIVERY_STORED:
      if (CTmHost* host = scheduler_->host_by_token(message.lparam)) scheduler_->delivery_stored(*host);
      RunScheduler();
      return true;
    case TM_JOBS_READ: bind_read_slice(); return true;
    case TM_JOB_NUMBER_TAKEN:
      scheduler_->job_number_taken(message.lparam, session_serial(message.wparam),
                                   static_cast<std::uint32_t>(message.wparam & 0xFFFFFFFFu));
      return true;
    case TM_HOST_BACKOFF:
      if (CTmHost* host = scheduler_->host_by_token(message.lparam))
        scheduler_->host_backoff(*host, static_cast<std::uint32_t>(message.wparam));
      return true;
    case TM_CANCEL_HOST_JOB:
      if (CTmHost* host = scheduler_->host_by_token(message.lparam))
        (void)scheduler_->host_stop_job(*host, static_cast<std::uint32_t>(message.wparam), StopKind::Cancel);
      return true;
    case TM_SPOOLER_COMPLETED:
      scheduler_->SessionCompleted(message.lparam, session_serial(message.wparam), session_end(message.wparam));
      return true;
    case TM_CONTINUE_JOB:
      if (services_.continue_job) services_.continue_job(message.wparam, message.lparam, message.sender_pid);
      RunScheduler();
      return true;
    case TM_SLP_SELECTION: handle_selection_answer(static_cast<std::uint32_t>(message.lparam)); return true;
    default: break;
  }
  if (services_.tm_message == 0 || message.message != services_.tm_message) return false;
  switch (message.wparam) {
    case TM_CMD_NEW_JOB:
    case TM_CMD_CANCEL_JOB:
    case TM_CMD_ABORT_JOB:
    case TM_CMD_RETRY_HOST:
    case TM_CMD_ABORT_ALL:
    case TM_CMD_CANCEL_ALL: handle_command(message.wparam, message.lparam); return true;
    default: return false;
  }
}

void CTaskManagerApp::handle_command(std::uint64_t command, std::uint64_t parameter) {
  const auto id = static_cast<std::uint32_t>(parameter);
  if (jobs_read_.running() && waits_for_read(command, id)) {
    jobs_read_.hold_command(command, id);
    return;
  }
  switch (command) {
    case TM_CMD_NEW_JOB:
      if (id != 0) {
        (void)FetchJob(id);  // a job it cannot take up is failed in its own status
      } else {
        // New jobs are taken up at once, also while hosts have work: a host that never
        // answers must not hold up the others.
        read_all_jobs();
        scheduler_->StartDueHosts();
      }
      break;
    case TM_CMD_CANCEL_JOB:
      // A job that waits for a destination is on no host: it leaves the selection instead.
      if (!drop_from_selection(id)) scheduler_->stop_job(id, StopKind::Cancel);
      leave_selection();
      break;
    case TM_CMD_ABORT_JOB:
      scheduler_->stop_job(id, StopKind::Abort);
      leave_selection();
      break;
    case TM_CMD_RETRY_HOST: scheduler_->RetryHost(id); break;
    case TM_CMD_ABORT_ALL:
      scheduler_->stop_all(StopKind::Abort);
      leave_selection();
      break;
    case TM_CMD_CANCEL_ALL:
      scheduler_->stop_all(StopKind::Cancel);
      while (!selection_queue_.empty()) (void)drop_from_selection(selection_queue_.back());  // present: found
      leave_selection();
      break;
    default: return;
  }
  RunScheduler();
}

bool CTaskManagerApp::waits_for_read(std::uint64_t command, std::uint32_t id) const {
  if (command == TM_CMD_CANCEL_JOB || command == TM_CMD_ABORT_JOB) return !scheduler_->FindJob(id);
  return true;
}

void CTaskManagerApp::leave_selection() {
  // An open prompt keeps the state: its answer is still to come.
  if (state_ == SchedulerState::AwaitingSelection && selection_queue_.empty()) state_ = SchedulerState::Idle;
}

bool CTaskManagerApp::drop_from_selection(std::uint32_t job_id) {
  auto it = std::find(selection_queue_.begin(), selection_queue_.end(), job_id);
  if (it == selection_queue_.end()) return false;
  const bool had_prompt = it == selection_queue_.begin();
  selection_queue_.erase(it);
  if (CTmJob* job = scheduler_->FindJob(job_id)) {
    job->request_stop();
    scheduler_->release_if_stopped(*job);
  }
  if (had_prompt) start_next_selection();
  return true;
}

void CTaskManagerApp::take_up_new_job(CTmJob& job) {
  if (!job.dynamic() || !services_.selection) {
    scheduler_->DispatchJob(job);
    return;
  }
  if (!selection_queue_.empty()) {
    selection_queue_.push_back(job.id());  // waits behind the open prompt
    return;
  }
  // Only a job whose prompt is open holds the head of the queue.
  if (services_.selection->StartSelection(job)) {
    selection_queue_.push_back(job.id());
    if (state_ != SchedulerState::ShuttingDown) state_ = SchedulerState::AwaitingSelection;
  }
}

bool CTaskManagerApp::FetchAllJobs() {
  JobsFetch fetch = services_.store.get_jobs();
  // Asked before the new jobs report anything, so the answer does not wait for those writes.
  const auto pending = services_.store.pending_job_ids();
  if (fetch.status != FetchStatus::Ok) {
    reporter_.ReportWarning(0, 0, msg::kGetJobsFailed);
    // Jobs that wait are never left behind by a failed fetch: the idle check fetches again.
    fetch_failed_ = !pending || !pending->empty();
    if (fetch_failed_) return true;
    reporter_.ReportProgress(0, 0, QSA_PROGRESS_FAILED);
    scheduler_->empty_job_list();
    Shutdown(-1);
    return true;
  }
  fetch_failed_ = false;
  std::unordered_set<std::uint32_t> fetched;
  for (const TmJobData& record : fetch.jobs) {
    if (state_ == SchedulerState::ShuttingDown) return true;
    fetched.insert(record.id);
    bind_fetched(record);
  }
  if (!pending) return true;
  std::vector<std::uint32_t> left_out = *pending;
  std::erase_if(left_out, [&fetched](std::uint32_t id) { return fetched.contains(id); });
  fail_unbuildable_jobs(left_out);
  return true;
}

void CTaskManagerApp::read_all_jobs(ReadPurpose purpose) {
  if (state_ == SchedulerState::ShuttingDown) return;
  if (jobs_read_.running()) {
    jobs_read_.hold_command(TM_CMD_NEW_JOB, 0);
    return;
  }
  jobs_read_.begin(purpose == ReadPurpose::LastLook);
  services_.store.read_jobs(
      [parts = read_parts_, post = services_.post](JobsSlice part) {
        if (!parts->put(std::move(part))) return false;
        post(TM_JOBS_READ, 0, 0);
        return true;
      },
      [parts = read_parts_] { return !parts->abandoned(); });
}

void CTaskManagerApp::take_read_parts() {
  for (JobsSlice& part : read_parts_->take_all()) jobs_read_.add_part(std::move(part));
}

void CTaskManagerApp::bind_read_slice() {
  if (state_ == SchedulerState::ShuttingDown || !jobs_read_.running()) return;
  take_read_parts();
  const auto slice_end = std::chrono::steady_clock::now() + bind_slice_time_;
  do {
    if (!jobs_read_.has_unbound()) break;
    if (state_ == SchedulerState::ShuttingDown) return;
    bind_fetched(jobs_read_.take_unbound());
  } while (std::chrono::steady_clock::now() < slice_end);
  if (jobs_read_.has_unbound()) {
    // The next slice after the sockets and messages that wait.
    if (!bind_step_waits_) {
      bind_step_waits_ = true;
      services_.loop.defer([this, alive = std::weak_ptr<ReadParts>(read_parts_)] {
        if (alive.expired()) return;
        bind_step_waits_ = false;
        bind_read_slice();
      });
    }
  } else if (jobs_read_.ended()) {
    finish_read();
  }
  RunScheduler();
}

void CTaskManagerApp::finish_read() {
  const JobsSlice end = jobs_read_.finish();
  if (end.status != FetchStatus::Ok) {
    reporter_.ReportWarning(0, 0, msg::kGetJobsFailed);
    // Jobs that wait are never left behind by a failed read: the idle check fetches again.
    fetch_failed_ = end.pending_unknown || !end.left_out.empty();
    if (!fetch_failed_) {
      reporter_.ReportProgress(0, 0, QSA_PROGRESS_FAILED);
      scheduler_->empty_job_list();
      Shutdown(-1);
      return;
    }
  } else {
    fetch_failed_ = false;
    fail_unbuildable_jobs(end.left_out);
  }
  jobs_read_.forget_released();
  for (const auto& [command, id] : jobs_read_.take_held_commands()) {
    if (state_ == SchedulerState::ShuttingDown) return;
    handle_command(command, id);
  }
}

void CTaskManagerApp::bind_fetched(const TmJobData& record) {
  // A job let go while the read ran may have been read before it ended: bound again, it would
  // be sent again.
  if (record.id == 0 || record.temp_file.empty() || scheduler_->FindJob(record.id) ||
      jobs_read_.released_during(record.id))
    return;
  // Its first entries are backlog: thousands of jobs may be bound at once.
  services_.store.set_backlog(true);
  CTmJob& job = scheduler_->build_job(record);
  const bool selects = job.dynamic() && services_.selection;
  if (!selects) scheduler_->DispatchJob(job);
  services_.store.set_backlog(false);
  if (selects) {
    take_up_new_job(job);
  } else if (!scheduler_->FindJob(record.id)) {
    services_.store.end_backlog_of(record.id);  // let go at once: nothing of it waits
  }
}

void CTaskManagerApp::fail_unbuildable_jobs(const std::vector<std::uint32_t>& left_out) {
  for (std::uint32_t id : left_out) {
    if (state_ == SchedulerState::ShuttingDown) return;
    if (id == 0 || scheduler_->FindJob(id) || jobs_read_.released_during(id)) continue;
    // Pending, but left out of the records: its queue, a destination or a host is gone, or it
    // was added since. Its own record says which.
    (void)FetchJob(id);  // a job it cannot take up is failed in its own status
  }
}

bool CTaskManagerApp::FetchJob(std::uint32_t job_id) {
  if (scheduler_->FindJob(job_id)) return true;
  JobFetch fetch = services_.store.get_job(job_id);
  if (fetch.status == FetchStatus::NoSuchJob) return true;  // deleted meanwhile
  if (fetch.status != FetchStatus::Ok) {
    // This job cannot be sent; every other job goes on.
    fail_job(job_id);
    return true;
  }
  if (fetch.job.temp_file.empty()) {
    fail_job(job_id);
    return true;
  }
  take_up_new_job(scheduler_->build_job(fetch.job));
  return true;
}

void CTaskManagerApp::fail_job(std::uint32_t job_id) {
  reporter_.ReportWarning(job_id, 0, msg::kGetJobFailed);
  reporter_.ReportProgress(job_id, 0, QSA_PROGRESS_FAILED);
}

void CTaskManagerApp::RunScheduler() {
  scheduler_->StopTimer();
  if (state_ == SchedulerState::ShuttingDown) return;
  if (!scheduler_->work_list_empty()) jobs_read_.forget_last_look();  // work came after the look
  if (scheduler_->work_list_empty()) {
    if (jobs_read_.running()) {
      if (jobs_read_.last_look()) return;  // its end runs the scheduler again
      // The jobs of the read under way are still to come: not idle yet.
      idle_check_at_ = wall_now() + kIdleCheckSeconds;
      scheduler_->ArmTimer(idle_check_at_);
      return;
    }
    if (state_ == SchedulerState::Idle || state_ == SchedulerState::AwaitingSelection) {
      if (state_ == SchedulerState::Idle) state_ = SchedulerState::Running;
      idle_check_at_ = wall_now() + kIdleCheckSeconds;
      scheduler_->ArmTimer(idle_check_at_);
      return;
    }
    // The idle check runs two seconds after the work ran out, not at an earlier call.
    if (wall_now() < idle_check_at_) {
      scheduler_->ArmTimer(idle_check_at_);
      return;
    }
    if (!jobs_read_.last_look_done()) {
      // The last look before the end reads every pending job once more, on the store's side, after
      // every entry is stored (a job whose entries wait is left out of a read); the loop goes on
      // serving messages meanwhile, and a job that arrives starts a read of its own.
      services_.store.flush();
      read_all_jobs(ReadPurpose::LastLook);
      return;
    }
    jobs_read_.forget_last_look();
    if (state_ != SchedulerState::Running || !selection_queue_.empty() || fetch_failed_) {
      // A destination prompt is open, or jobs wait that could not be fetched: look again later.
      idle_check_at_ = wall_now() + kIdleCheckSeconds;
      scheduler_->ArmTimer(idle_check_at_);
      return;
    }
    scheduler_->empty_job_list();
    reporter_.ReportProgress(0, 0, QSA_PROGRESS_SUCCEEDED);
    Shutdown(0);
    return;
  }
  if (state_ == SchedulerState::ShuttingDown) return;
  if (state_ != SchedulerState::AwaitingSelection) state_ = SchedulerState::Idle;
  scheduler_->StartDueHosts();
}

void CTaskManagerApp::Shutdown(int exit_code) {
  if (state_ == SchedulerState::ShuttingDown) return;
  state_ = SchedulerState::ShuttingDown;
  read_parts_->abandon();
  jobs_read_.drop_unbound();
  // Sessions stop; the users' jobs are not cancelled but stay pending for the next start. A
  // session dropped in the middle of its job resets its connection, so the server discards it.
  const bool answers_awaited = scheduler_->stop_sessions(exit_code == 0);
  scheduler_->empty_job_list();
  scheduler_->StopTimer();
  exit_code_ = exit_code;
  if (!answers_awaited) {
    services_.loop.quit(exit_code);
    return;
  }
  answer_wait_ = services_.loop.set_timer(kMostAnswerWaitMs, [this] {
    answer_wait_ = 0;
    end_answer_wait();
  });
  if (!answer_wait_) end_answer_wait();
}

void CTaskManagerApp::shutdown_now(int exit_code) {
  if (state_ != SchedulerState::ShuttingDown) {
    Shutdown(exit_code);
  } else if (answer_wait_) {
    end_answer_wait();
  }
}

void CTaskManagerApp::answer_during_end(const platform::ipc::Message& message) {
  if (!answer_wait_ || message.message != TM_SPOOLER_COMPLETED) return;
  scheduler_->SessionCompleted(message.lparam, session_serial(message.wparam), session_end(message.wparam));
  if (!scheduler_->sending()) end_answer_wait();
}

// What has not been answered by now is dropped: its job stays pending for the next start.
void CTaskManagerApp::end_answer_wait() {
  if (answer_wait_) (void)services_.loop.kill_timer(answer_wait_);
  answer_wait_ = 0;
  (void)scheduler_->stop_sessions();
  services_.loop.quit(exit_code_);
}

// A binding pending at the end is noted in its job's history as backlog: the note of every job
// of a long queue must not hold up the end, and a job whose note the end leaves unwritten
// stays pending as it is.
void CTaskManagerApp::exit_steps() {
  services_.store.set_backlog(true);
  scheduler_->release_hosts();
  services_.store.set_backlog(false);
}

void CTaskManagerApp::handle_selection_answer(std::uint32_t job_id) {
  // Only the job whose prompt is open takes an answer. A late or repeated one, or one for a
  // job that was dispatched or cancelled meanwhile, would otherwise reopen its selection,
  // overwrite its destination or send it a second time.
  if (!services_.selection || selection_queue_.empty() || selection_queue_.front() != job_id) {
    reporter_.ReportStatus(StatusCategory::Diagnostic, kSelectionNote, job_id, 0,
                           std::string("SLP answer ignored: the job is not waiting for a destination."));
    return;
  }
  selection_queue_.pop_front();
  reporter_.ReportProgress(job_id, 0, QSA_PROGRESS_STARTED);
  if (CTmJob* job = scheduler_->FindJob(job_id)) {
    if (services_.selection->ReadSelection(*job) == SelectionStep::Answer::Picked &&
        services_.selection->ApplySelection(*job)) {
      for (const auto& binding : job->bindings()) binding->ResetBackoff();
      job->set_dynamic(false);
      scheduler_->DispatchJob(*job);
      scheduler_->StartDueHosts();
    } else {
      job->request_stop();
      services_.store.cancel_job(job_id);
      scheduler_->release_if_stopped(*job);
    }
  }
  start_next_selection();
  scheduler_->StartDueHosts();
  RunScheduler();
}

void CTaskManagerApp::start_next_selection() {
  while (!selection_queue_.empty() && state_ != SchedulerState::ShuttingDown) {
    CTmJob* next = scheduler_->FindJob(selection_queue_.front());
    if (!next) {
      selection_queue_.pop_front();
      continue;
    }
    if (!next->dynamic()) {
      selection_queue_.pop_front();
      scheduler_->DispatchJob(*next);
      scheduler_->StartDueHosts();
      continue;
    }
    if (services_.selection->StartSelection(*next)) return;  // its prompt is open
    selection_queue_.pop_front();
  }
  if (selection_queue_.empty() && state_ == SchedulerState::AwaitingSelection) state_ = SchedulerState::Idle;
}

}  // namespace jobwarden
