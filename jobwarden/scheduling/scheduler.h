#pragma once
// The task manager's jobs and hosts: the jobs it holds, every host, the hosts with work
// ordered by due time, and the sessions they run, never more than four at a time. One timer
// wakes the scheduler when the next waiting host becomes due. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "jobwarden/scheduling/tm_host.h"
#include "jobwarden/scheduling/tm_job.h"
#include "jobwarden/session_contract/session.h"
#include "jobwarden/session_contract/token_table.h"
#include "jobwarden/status/status_reporter.h"
#include "platform/eventloop/event_loop.h"

namespace jobwarden {

// GiveUp: the host aborts after too many failures; the job has failed, nobody cancelled it.
enum class StopKind { Abort, Cancel, GiveUp };

// How a job leaves the task manager: after its transfers (its final code is reported), stopped
// while it waited (its final code was reported where it stopped), or at exit with a transfer
// still pending (nothing final is reported; the next start fetches it).
enum class ReleaseKind { Finished, Stopped, AtExit };

class Scheduler {
 public:
  static constexpr int kMaxActiveHosts = 4;

  struct Hooks {
    std::function<void()> run_scheduler;          // the scheduler of the application (timer callback)
    std::function<bool()> shutting_down;          // true once the program is ending
    std::function<void(std::uint32_t)> released;  // a job left the task manager
  };

  Scheduler(platform::eventloop::EventLoop& loop, StatusReporter& reporter, SessionFactory& sessions, Poster post,
            Hooks hooks);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Jobs (the JobList holds the jobs that fetches must not build again).
  CTmJob& build_job(const TmJobData& record);
  CTmJob* FindJob(std::uint32_t id) const;
  std::size_t held_jobs() const { return job_list_.size(); }
  // Forgets the held jobs without releasing them; their hosts release them at exit.
  void empty_job_list() { job_list_.clear(); }
  void DispatchJob(CTmJob& job);
  void ReleaseJob(CTmJob& job, ReleaseKind kind = ReleaseKind::Finished);
  // A job stopped while nothing of it is queued or sent is let go at once: held, it would hide
  // the job from every fetch, and a reprint of it would never be sent.
  void release_if_stopped(CTmJob& job);

  // Hosts.
  CTmHost* FindHost(std::uint32_t id) const;
  CTmHost* host_by_token(std::uint64_t token) const { return host_tokens_.find(token); }
  CTmHost& host_for(const TmDestData& destination);
  void QueueBinding(CTmBinding& binding);
  CTmBinding* PopFirst(CTmHost& host);
  CTmBinding* RemoveQueued(CTmHost& host, std::uint32_t job_id);
  // A failure of the host's session with that serial (see SessionHost::back_off).
  void host_backoff(CTmHost& host, std::uint32_t session_serial);
  [[nodiscard]] bool host_stop_job(CTmHost& host, std::uint32_t job_id, StopKind kind);
  void host_stop_all(CTmHost& host, StopKind kind);

  // Scheduling.
  [[nodiscard]] bool work_list_empty() const { return work_list_.empty(); }
  const std::vector<CTmHost*>& work_list() const { return work_list_; }
  int active_count() const { return active_count_; }
  void StartDueHosts();
  void StopTimer();
  // Arms the one scheduling timer for that time (seconds); the scheduler runs when it fires.
  void ArmTimer(std::int64_t when);
  // The time the scheduling timer is armed for, or nothing.
  [[nodiscard]] std::optional<std::int64_t> timer_due() const {
    return timer_ ? std::optional(timer_due_) : std::nullopt;
  }
  void set_start_hold_off(std::int64_t until) { start_hold_off_ = until; }
  std::int64_t start_hold_off() const { return start_hold_off_; }

  // Session ends (TM_SPOOLER_COMPLETED, TM_HOST_COMPLETED). A stale or second end is ignored.
  void SessionCompleted(std::uint64_t host_token, std::uint32_t serial, TransferEnd end);
  void HostFinished(CTmHost& host);
  // TM_JOB_NUMBER_TAKEN: goes to the session it names, if it still runs.
  void job_number_taken(std::uint64_t host_token, std::uint32_t serial, std::uint32_t number);
  // TM_DELIVERY_STORED: one of the host's delivered jobs is stored; the delivery its session
  // holds back may end.
  void delivery_stored(CTmHost& host);

  // Commands over all hosts.
  void stop_job(std::uint32_t job_id, StopKind kind);
  void stop_all(StopKind kind);
  void RetryHost(std::uint32_t host_id);

  // Ending: the running sessions are dropped, their bindings stay queued; at exit every host
  // reports its pending bindings and lets their jobs go unfinished. With `keep_answered`, a
  // session that has written its whole job and waits only for the server's answer goes on, so
  // that its end is recorded (SessionCompleted); true while such a session runs.
  bool stop_sessions(bool keep_answered = false);
  // A session's end is awaited on some host.
  [[nodiscard]] bool sending() const;
  void release_hosts();

  StatusReporter& reporter() const { return reporter_; }
  platform::eventloop::EventLoop& loop() const { return loop_; }
  const std::deque<std::unique_ptr<CTmHost>>& hosts() const { return host_list_; }

 private:
  void put_on_work_list(CTmHost& host);
  void take_off_work_list(CTmHost& host);
  [[nodiscard]] bool on_work_list(const CTmHost& host) const;
  void StartSession(CTmHost& host);
  std::uint32_t report_session_end(CTmHost& host, const TransferEnd& end, std::int64_t now);
  void end_transfer(CTmHost& host, CTmBinding& binding, TransferEnd end, std::uint32_t outcome);
  void ReleaseHost(CTmHost& host);

  platform::eventloop::EventLoop& loop_;
  StatusReporter& reporter_;
  SessionFactory& sessions_;
  Poster post_;
  Hooks hooks_;

  std::unordered_map<const CTmJob*, std::unique_ptr<CTmJob>> jobs_;  // every job not yet released
  std::unordered_map<std::uint32_t, CTmJob*> job_list_;              // the held jobs by id
  std::deque<std::unique_ptr<CTmHost>> host_list_;                   // new hosts at the front
  std::unordered_map<std::uint32_t, CTmHost*> hosts_by_id_;
  TokenTable<CTmHost> host_tokens_;
  std::vector<CTmHost*> work_list_;
  int active_count_ = 0;
  std::int64_t start_hold_off_ = 0;
  platform::eventloop::TimerId timer_ = 0;
  std::int64_t timer_due_ = 0;
};

}  // namespace jobwarden
