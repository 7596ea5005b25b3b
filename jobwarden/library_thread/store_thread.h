#pragma once
// The job library on a thread of its own. Every status entry is a durable write; on this
// thread they are made one after another, in the order they were reported, while the main
// loop goes on serving its sockets. The library has no locks: this thread makes all calls.
//
// Fetches of pending jobs go ahead of the writes that wait, so the loop never waits for a
// backlog of entries to be flushed. A job that still has entries waiting is left out of such
// a fetch: it is one the task manager holds or has just released (its final entry not yet
// stored), never one to build anew; a later fetch finds it if it is still pending then.
// Everything else (one job's record, a cancel, the values of a destination pick) keeps its
// place behind the writes. Calls made ahead (call_ahead: a value of the hive that relates to
// no write, such as a job number) go ahead as fetches, and those to make at the end (at_end) follow the last write.
//
// Writes that wait in a row are made together, with one flush of the library for all of them:
// entries are reported faster than one flush each can keep up with. The confirmations that
// wait among them (a host waiting for its delivered job to be stored) join the run and are
// told once it is durable, so that the hosts that deliver at the same time share one flush;
// such a run ends with the last confirmation that waits. The confirmation that a job was
// delivered takes that job's waiting entries with it to the head of the writes: the entries of
// other jobs keep their order, and a job's own entries always keep theirs. A run of writes that
// nobody waits for is cut short when such a confirmation comes: what is written so far is made
// durable, and the rest waits behind the confirmation. Writes that nobody
// waits for wait a moment (kRideAlong) for one that somebody waits for, and are made with it;
// a job's progress (its state, which the user watches) does not wait. A writer never waits for
// room (the loop is the writer): from kMostWaiting / 2 waiting writes on, the store says it is
// congested, so that a connection stops reading from a printer that talks faster than its
// reports can be stored, and the writes that the end of the program makes stay few.
//
// The first entries of jobs just fetched (set_backlog) wait apart, per job, and count for no
// congestion: a start binds thousands of jobs, and their entries written with flushes of their own
// would keep the thread flushing while the first deliveries' records wait. They ride at the end
// of runs that nobody waits for, go in order as soon as their job writes anything else or is
// confirmed, and are made on their own only once nothing else came for kBacklogPause, in short
// runs, which a delivered job's record cuts short as any other. Reads of all pending jobs
// (read_jobs) go ahead as fetches and hand their records over as they come. At the end of the
// program the backlog (the notes of jobs that stay pending) is made only for a bounded time
// (keep_backlog_for), so that an end never waits for the notes of a hundred thousand jobs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

class StoreThread final : public JobStore {
 public:
  // `on_refused` runs on the store thread when the library refused a report.
  StoreThread(JobStore& inner, std::function<void()> on_refused);
  // Makes every write that waits, then ends the thread.
  ~StoreThread() override;
  StoreThread(const StoreThread&) = delete;
  StoreThread& operator=(const StoreThread&) = delete;

  static constexpr std::size_t kMostWaiting = 4096;

  // Queued at once; true. A refusal is announced through on_refused.
  [[nodiscard]] bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                    const std::optional<std::string>& text) override;
  // Queued with the job's entries, as one of them.
  [[nodiscard]] bool set_counted_entries(std::uint32_t job, const CountedEntries& counted) override;
  JobsFetch get_jobs() override;
  // Returns at once; `slice` runs on this thread.
  void read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) override;
  void set_backlog(bool on) override;
  void end_backlog_of(std::uint32_t job) override;
  JobFetch get_job(std::uint32_t job_id) override;
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> pending_job_ids() override;
  [[nodiscard]] bool cancel_job(std::uint32_t job_id) override;
  void call_ahead(std::function<void(JobStore& library)> call) override;
  [[nodiscard]] bool at_end(std::function<void(JobStore& library)> last) override;
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t job_id) override;
  [[nodiscard]] std::optional<QueueDestinations> read_queue_destinations(std::uint32_t queue_id) override;
  [[nodiscard]] bool set_queue_destinations(std::uint32_t queue_id, const std::string& listed) override;
  // Waits until every queued write is made.
  void drain();
  // At the end (once the thread is told to stop): after every write in order, the backlog is
  // made, whole jobs at a time, for at most `budget` from now; what is left then is dropped,
  // also the rest of a run of it under way when the budget runs out. Without it the end makes
  // the whole backlog.
  void keep_backlog_for(std::chrono::milliseconds budget);
  void flush() override { drain(); }
  // Queued behind the writes reported so far; `stored` runs on this thread once they are made.
  void when_stored(std::function<void()> stored) override;
  // The job's waiting entries, then `stored`, go ahead of every other write that waits.
  void when_job_stored(std::uint32_t job, std::function<void()> stored) override;
  // A read goes ahead of the waiting writes, as a fetch: the caller waits only for the call
  // under way.
  void with_library(const std::function<void()>& call, LibraryCall kind = LibraryCall::Read) override;
  [[nodiscard]] bool congested() const override;
  // Fetches that wait for the thread.
  std::size_t waiting_fetches();

 private:
  enum class Lane { InOrder, Ahead };
  struct Task {
    std::function<void()> run;
    std::optional<std::uint32_t> written_job = std::nullopt;    // set for a status write
    bool confirmation = false;                                  // a `stored` of when_stored
    std::optional<std::uint32_t> confirmed_job = std::nullopt;  // set for a `stored` of when_job_stored
    std::optional<std::uint32_t> own_write_of = std::nullopt;   // a job's write outside the library's runs
    bool progress = false;                                      // a write of a job's progress
    bool from_backlog = false;                                  // taken from the backlog into a run
  };
  // Writes and confirmations join a run made durable together.
  [[nodiscard]] static bool joins_run(const Task& task) { return task.written_job || task.confirmation; }
  // At most this many writes are made together: other writers of the hive wait meanwhile.
  static constexpr std::size_t kMostTogether = 256;
  // How long writes that nobody waits for wait for company before they are made.
  static constexpr std::chrono::milliseconds kRideAlong{20};
  // How often the idle thread looks at its queues even when nothing woke it.
  static constexpr std::chrono::milliseconds kLookAgain{100};
  // How long nothing but backlog waits before the backlog is made on its own, and how much of
  // it at once: a delivered job's record that comes meanwhile waits for that flush.
  static constexpr std::chrono::milliseconds kBacklogPause{50};
  static constexpr std::size_t kBacklogRun = 64;

  template <class Result>
  Result call_on_thread(Lane lane, std::function<Result(JobStore&)> call);
  void push(Lane lane, Task task);
  // Queues a write of the job's (`progress`: its progress); a refusal is announced. A
  // `library_entry` joins runs of entries made durable together; any other is made alone.
  [[nodiscard]] bool queue_write(std::uint32_t job, bool progress, std::function<bool(JobStore&)> write,
                                 bool library_entry = true);
  [[nodiscard]] bool has_waiting_entries(std::uint32_t job);
  // The next task, or the writes and confirmations waiting in a row; empty once stopping with
  // nothing left.
  std::vector<Task> next_tasks();
  // Makes writes[made...] durable together, counting them in `made`; with `cut_short`, stops
  // early when a confirmation was hoisted meanwhile. False when they could not be made durable.
  [[nodiscard]] bool write_durable_together(std::vector<Task>& writes, std::size_t& made, bool cut_short);
  // Puts writes[made...] back at the head of the queue, behind the hoisted confirmations; at the
  // end, once its budget ran out, the backlog's among them are dropped instead.
  void put_back(std::vector<Task>& writes, std::size_t made);
  // The end's budget for the backlog ran out (see keep_backlog_for).
  [[nodiscard]] bool end_budget_spent() const;
  // Under the lock: a write that is not going to be made is no longer waiting.
  void forget_write(const Task& task);
  // Under the lock, once the end's budget is spent: the backlog that went in order at the end
  // is dropped.
  void drop_backlog_in_order();
  // Moves the job's waiting entries and its confirmation to the head of the queue.
  void hoist(std::uint32_t job);
  // On this thread, after the last write: what at_end was given, in order.
  void run_at_end();
  // Under the lock: the job's backlog goes to the end of the writes in order.
  void unbacklog_job(std::uint32_t job);
  void unbacklog_all();
  // Under the lock, once stopping: the backlog goes in order, or (with keep_backlog_for) a run
  // of it into `run` (true) while time is left, or is dropped once none is.
  [[nodiscard]] bool ending_backlog(std::vector<Task>& run);
  // The job's backlog (every job's, without one) goes in order ahead of a call made now.
  void backlog_first(std::optional<std::uint32_t> job);
  // Under the lock: whole jobs' backlog, up to `most` writes, into `run` (counted as waiting
  // writes again); a job whose backlog cannot join a run goes in order instead.
  void take_backlog(std::vector<Task>& run, std::size_t most);
  void run_together(std::vector<Task>& run);
  void serve();

  JobStore& inner_;
  std::function<void()> on_refused_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t waiting_writes_ = 0;
  std::size_t progress_writes_ = 0;  // of them, a job's progress
  std::deque<Task> in_order_;
  std::deque<Task> ahead_;
  std::unordered_map<std::uint32_t, int> waiting_entries_;  // per job, the backlog's as well
  bool backlog_on_ = false;
  std::unordered_map<std::uint32_t, std::vector<Task>> backlog_;  // per job, in order
  std::deque<std::uint32_t> backlog_jobs_;  // in the order their backlogs began; some moved on since
  std::vector<std::function<void(JobStore&)>> at_end_;
  std::atomic<bool> confirmation_hoisted_ = false;  // since the thread took its last run
  bool stopping_ = false;
  std::optional<std::chrono::steady_clock::time_point> backlog_until_;  // see keep_backlog_for
  // The same, read by a run under way without the lock; 0 until the end sets it.
  std::atomic<std::chrono::steady_clock::rep> backlog_until_ticks_ = 0;
  std::thread thread_;
};

}  // namespace jobwarden
