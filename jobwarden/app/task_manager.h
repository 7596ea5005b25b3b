#pragma once
// The task manager's application: the thread-message dispatcher, the fetching of pending jobs,
// the scheduler states with the idle exit, and the fatal shutdown. Everything runs on the main
// thread's event loop. run_task_manager (app/program.cpp) owns the one CTaskManagerApp of the
// process, with the loop, the message queue, the wake-up watcher and the single-instance lock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "jobwarden/app/jobs_read.h"
#include "jobwarden/app/read_parts.h"
#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/scheduling/scheduler.h"
#include "jobwarden/session_contract/session.h"
#include "jobwarden/slp/selection_step.h"
#include "jobwarden/status/status_reporter.h"
#include "platform/eventloop/event_loop.h"
#include "platform/ipc/message.h"

namespace jobwarden {

enum class SchedulerState : std::int32_t { Idle = 1, Running = 2, ShuttingDown = 3, AwaitingSelection = 4 };

class CTaskManagerApp {
 public:
  // How long the task manager waits, without work, before it fetches once more and ends.
  static constexpr std::int64_t kIdleCheckSeconds = 2;
  // How long one step of the loop binds the jobs of a read (at least one job): the loop serves
  // its sockets and messages between such steps, so that the first sessions run while thousands
  // of jobs are still bound. A time, not a count: a loaded machine binds fewer in it.
  static constexpr std::chrono::microseconds kBindSliceTime{3000};
  // How long an orderly end waits for the servers' answers to jobs written whole.
  static constexpr std::int64_t kMostAnswerWaitMs = 4000;

  struct Services {
    platform::eventloop::EventLoop& loop;
    JobStore& store;
    SessionFactory& sessions;
    Poster post;                         // to this thread's queue
    std::uint32_t tm_message = 0;        // the number of QSA_TM_MESSAGE
    SelectionStep* selection = nullptr;  // nullptr: dynamic jobs go to their queue's destinations
    // TM_CONTINUE_JOB: the spooler subprocess's answer (status, process record token, and
    // the process that sent it).
    std::function<void(std::uint64_t status, std::uint64_t record_token, pid_t sender)> continue_job;
  };

  explicit CTaskManagerApp(Services services);
  ~CTaskManagerApp();
  CTaskManagerApp(const CTaskManagerApp&) = delete;
  CTaskManagerApp& operator=(const CTaskManagerApp&) = delete;

  // The first fetch and scheduler run.
  void Start();
  // True when the message was one of the task manager's.
  [[nodiscard]] bool DispatchThreadMessage(const platform::ipc::Message& message);
  // Waits for the read of every pending job; the idle check's last look before the end.
  [[nodiscard]] bool FetchAllJobs();
  // Why a read of every pending job runs: to take up work, or as the idle check's last look
  // before the end.
  enum class ReadPurpose { TakeUp, LastLook };
  // Reads every pending job on the store's side and binds the records a slice per loop step
  // as they come; one asked while a read runs follows it.
  void read_all_jobs(ReadPurpose purpose = ReadPurpose::TakeUp);
  // True while a read runs or its records wait to be bound.
  [[nodiscard]] bool reading() const { return jobs_read_.running(); }
  [[nodiscard]] bool FetchJob(std::uint32_t job_id);
  void RunScheduler();
  // Ends the program with the exit code: -1 after a failure, 0 at the idle end or when asked
  // to end. An orderly end (0) first waits a moment for the sessions that have written their
  // whole job to hear the server's answer, so that a printed job is recorded as printed and
  // not sent again by the next start.
  void Shutdown(int exit_code);
  // A second request to end (a second SIGTERM): the end waits no longer for the answers of
  // the sessions that were finishing their jobs; those jobs stay pending.
  void shutdown_now(int exit_code);
  // After the loop ended: every host reports its pending bindings; their jobs stay pending.
  void exit_steps();

  SchedulerState state() const { return state_; }
  // For a test that watches the slices: zero binds one job a step.
  void set_bind_slice_time(std::chrono::microseconds time) { bind_slice_time_ = time; }
  Scheduler& scheduler() { return *scheduler_; }
  StatusReporter& reporter() { return reporter_; }

 private:
  void handle_command(std::uint64_t command, std::uint64_t parameter);
  void handle_selection_answer(std::uint32_t job_id);
  void take_up_new_job(CTmJob& job);
  void start_next_selection();
  void fail_unbuildable_jobs(const std::vector<std::uint32_t>& left_out);
  // A fetched record becomes a held job, unless the job is held or was let go since the read.
  void bind_fetched(const TmJobData& record);
  // TM_JOBS_READ and the steps after it: the next slice of the read's records.
  void bind_read_slice();
  void take_read_parts();
  void finish_read();
  // A command that comes while a read runs waits for its records to be bound, as it waited for
  // the whole read before; only a stop of a job already held acts at once.
  [[nodiscard]] bool waits_for_read(std::uint64_t command, std::uint32_t id) const;
  void fail_job(std::uint32_t job_id);
  void leave_selection();
  // The orderly end's wait: a session's end while it lasts, and its end.
  void answer_during_end(const platform::ipc::Message& message);
  void end_answer_wait();
  // Takes a cancelled job out of the selection queue (the next prompt opens when it had the
  // open one); false when it did not wait there.
  [[nodiscard]] bool drop_from_selection(std::uint32_t job_id);

  Services services_;
  StatusReporter reporter_;
  std::unique_ptr<Scheduler> scheduler_;
  SchedulerState state_ = SchedulerState::Idle;
  std::int64_t idle_check_at_ = 0;             // when the work ran out, plus two seconds
  bool fetch_failed_ = false;                  // the last fetch of all jobs failed while jobs wait
  std::deque<std::uint32_t> selection_queue_;  // job ids; the head has the open prompt
  // The read of every pending job under way.
  std::shared_ptr<ReadParts> read_parts_ = std::make_shared<ReadParts>();
  std::chrono::microseconds bind_slice_time_ = kBindSliceTime;
  JobsRead jobs_read_;
  bool bind_step_waits_ = false;                  // the loop holds the step that binds the next slice
  platform::eventloop::TimerId answer_wait_ = 0;  // the orderly end waits for answers until it fires
  int exit_code_ = 0;
};

}  // namespace jobwarden
