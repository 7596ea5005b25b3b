#include "jobwarden/library_thread/store_thread.h"

#include <algorithm>
#include <memory>

#include "spoolcore/spoolcore_types.h"

namespace jobwarden {

StoreThread::StoreThread(JobStore& inner, std::function<void()> on_refused)
    : inner_(inner), on_refused_(std::move(on_refused)), thread_([this] { serve(); }) {}

StoreThread::~StoreThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StoreThread::push(Lane lane, Task task) {
  {
    std::lock_guard lock(mutex_);
    (lane == Lane::Ahead ? ahead_ : in_order_).push_back(std::move(task));
  }
  wake_.notify_one();
}

std::vector<StoreThread::Task> StoreThread::next_tasks() {
  std::unique_lock lock(mutex_);
  // Never asleep on a wake-up alone: one the condition variable loses (a waiter timing out
  // just as it is signalled, as the ride-along wait below does) costs a moment, not the thread.
  const auto other_work = [this] { return stopping_ || !ahead_.empty() || !in_order_.empty(); };
  while (!wake_.wait_for(lock, backlog_.empty() ? kLookAgain : kBacklogPause, other_work)) {
    // Nothing but backlog came for a while: a short run of it.
    std::vector<Task> run;
    take_backlog(run, kBacklogRun);
    if (!run.empty()) {
      confirmation_hoisted_ = false;
      return run;
    }
  }
  if (stopping_) {
    if (end_budget_spent()) drop_backlog_in_order();
    std::vector<Task> run;
    if (ending_backlog(run)) return run;
  }
  // Writes that nobody waits for yet ride with the next one somebody waits for: they wait a
  // moment for it, or for a full run, rather than pay a flush of their own.
  auto only_writes = [this] {
    return progress_writes_ == 0 && in_order_.size() == waiting_writes_ && in_order_.size() < kMostTogether;
  };
  if (only_writes()) wake_.wait_for(lock, kRideAlong, [&] { return stopping_ || !ahead_.empty() || !only_writes(); });
  std::deque<Task>& lane = !ahead_.empty() ? ahead_ : in_order_;
  confirmation_hoisted_ = false;  // a later one cuts the run taken now
  std::vector<Task> tasks;
  if (lane.empty()) return tasks;  // stopping, and every write made
  if (!joins_run(lane.front())) {
    tasks.push_back(std::move(lane.front()));
    lane.pop_front();
    return tasks;
  }
  // The run ends with the last confirmation that waits (nobody waits for the writes behind
  // it), or with the writes in a row when none waits.
  std::size_t length = 0;
  std::size_t through_confirmation = 0;
  for (std::size_t writes = 0; length < lane.size() && joins_run(lane[length]) && writes < kMostTogether; ++length) {
    if (lane[length].written_job) ++writes;
    if (lane[length].confirmation) through_confirmation = length + 1;
  }
  if (through_confirmation != 0) length = through_confirmation;
  std::size_t writes = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (lane.front().written_job) ++writes;
    tasks.push_back(std::move(lane.front()));
    lane.pop_front();
  }
  // Nobody waits for this run: the backlog rides along, without a flush of its own.
  if (through_confirmation == 0 && writes < kMostTogether) take_backlog(tasks, kMostTogether - writes);
  return tasks;
}

bool StoreThread::ending_backlog(std::vector<Task>& run) {
  if (!backlog_until_) {
    unbacklog_all();
    return false;
  }
  if (!ahead_.empty() || !in_order_.empty()) return false;  // what waits in order goes first
  if (std::chrono::steady_clock::now() < *backlog_until_) take_backlog(run, kMostTogether);
  if (!run.empty()) return true;
  for (const auto& [job, tasks] : backlog_) waiting_entries_.erase(job);
  backlog_.clear();
  backlog_jobs_.clear();
  return false;
}

void StoreThread::keep_backlog_for(std::chrono::milliseconds budget) {
  std::lock_guard lock(mutex_);
  backlog_until_ = std::chrono::steady_clock::now() + budget;
  backlog_until_ticks_ = backlog_until_->time_since_epoch().count();
}

bool StoreThread::end_budget_spent() const {
  const auto until = backlog_until_ticks_.load();
  return until != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= until;
}

void StoreThread::drop_backlog_in_order() {
  const auto dropped =
      std::stable_partition(in_order_.begin(), in_order_.end(), [](const Task& task) { return !task.from_backlog; });
  for (auto task = dropped; task != in_order_.end(); ++task) forget_write(*task);
  in_order_.erase(dropped, in_order_.end());
}

void StoreThread::forget_write(const Task& task) {
  const std::optional<std::uint32_t> job = task.written_job ? task.written_job : task.own_write_of;
  if (job && --waiting_entries_[*job] <= 0) waiting_entries_.erase(*job);
  --waiting_writes_;
  if (task.progress) --progress_writes_;
}

void StoreThread::unbacklog_job(std::uint32_t job) {
  const auto found = backlog_.find(job);
  if (found == backlog_.end()) return;
  for (Task& task : found->second) {
    ++waiting_writes_;
    if (task.progress) ++progress_writes_;
    in_order_.push_back(std::move(task));
  }
  backlog_.erase(found);
}

void StoreThread::unbacklog_all() {
  for (const std::uint32_t job : backlog_jobs_) unbacklog_job(job);
  backlog_jobs_.clear();
}

void StoreThread::take_backlog(std::vector<Task>& run, std::size_t most) {
  std::size_t taken = 0;
  while (taken < most && !backlog_jobs_.empty()) {
    const std::uint32_t job = backlog_jobs_.front();
    const auto found = backlog_.find(job);
    if (found == backlog_.end()) {  // gone in order meanwhile
      backlog_jobs_.pop_front();
      continue;
    }
    std::vector<Task>& tasks = found->second;
    if (!std::all_of(tasks.begin(), tasks.end(), joins_run)) {
      // At the end it stays backlog, dropped with the rest once the end's budget is spent.
      if (backlog_until_)
        for (Task& task : tasks) task.from_backlog = true;
      backlog_jobs_.pop_front();
      unbacklog_job(job);
      continue;
    }
    if (taken != 0 && taken + tasks.size() > most) break;
    backlog_jobs_.pop_front();
    for (Task& task : tasks) {
      ++waiting_writes_;
      if (task.progress) ++progress_writes_;
      task.from_backlog = true;
      run.push_back(std::move(task));
      ++taken;
    }
    backlog_.erase(found);
  }
}

bool StoreThread::write_durable_together(std::vector<Task>& writes, std::size_t& made, bool cut_short) {
  return inner_.write_together([&] {
    for (; made < writes.size(); ++made) {
      // A delivered job's record that came meanwhile waits only for the write under way: the
      // writes of the run that are not made yet go back to the head of the queue behind it.
      // At the end, a run of the backlog stops once the end's budget is spent.
      if (cut_short && made != 0 && (confirmation_hoisted_.load() || end_budget_spent())) return;
      writes[made].run();
    }
  });
}

// The writes first, durable together, then the confirmations: each is told only once every
// write before it is stored. A run with no confirmation (a backlog nobody waits for) is cut
// short when a delivered job's record comes, so that the record waits for one write and a
// flush, not for a run of kMostTogether writes.
void StoreThread::run_together(std::vector<Task>& run) {
  std::vector<Task> writes;
  std::vector<Task> confirmations;
  for (Task& task : run) (task.written_job ? writes : confirmations).push_back(std::move(task));
  if (writes.size() == 1) {
    writes.front().run();
  } else if (!writes.empty()) {
    std::size_t made = 0;
    const bool durable = write_durable_together(writes, made, confirmations.empty());
    if (made < writes.size()) put_back(writes, made);
    if (!durable && on_refused_) on_refused_();
  }
  for (Task& confirmation : confirmations) confirmation.run();
}

void StoreThread::put_back(std::vector<Task>& writes, std::size_t made) {
  std::lock_guard lock(mutex_);
  if (end_budget_spent()) {
    // The notes of jobs that stay pending: a job whose note is not written stays as it is.
    const auto dropped = std::stable_partition(writes.begin() + static_cast<std::ptrdiff_t>(made), writes.end(),
                                               [](const Task& task) { return !task.from_backlog; });
    for (auto task = dropped; task != writes.end(); ++task) forget_write(*task);
    writes.erase(dropped, writes.end());
  }
  in_order_.insert(in_order_.begin(), std::make_move_iterator(writes.begin() + static_cast<std::ptrdiff_t>(made)),
                   std::make_move_iterator(writes.end()));
  // Each delivered job's record that waits goes ahead again with that job's entries, the
  // foremost first; the entries keep their order.
  std::vector<std::uint32_t> confirmed;
  for (const Task& task : in_order_)
    if (task.confirmed_job) confirmed.push_back(*task.confirmed_job);
  for (auto job = confirmed.rbegin(); job != confirmed.rend(); ++job) hoist(*job);
}

void StoreThread::hoist(std::uint32_t job) {
  std::stable_partition(in_order_.begin(), in_order_.end(), [job](const Task& task) {
    return task.written_job == job || task.own_write_of == job || task.confirmed_job == job;
  });
}

void StoreThread::serve() {
  while (true) {
    std::vector<Task> tasks = next_tasks();
    if (tasks.empty()) {
      run_at_end();
      return;
    }
    if (tasks.size() > 1) {
      run_together(tasks);
    } else {
      tasks.front().run();
    }
  }
}

template <class Result>
Result StoreThread::call_on_thread(Lane lane, std::function<Result(JobStore&)> call) {
  std::promise<Result> promise;
  std::future<Result> result = promise.get_future();
  push(lane, {[&] { promise.set_value(call(inner_)); }, std::nullopt});
  return result.get();
}

bool StoreThread::has_waiting_entries(std::uint32_t job) {
  std::lock_guard lock(mutex_);
  return waiting_entries_.contains(job);
}

bool StoreThread::set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                 const std::optional<std::string>& text) {
  return queue_write(job, level == QSA_CATEGORY_PROGRESS, [job, host, level, code, text](JobStore& store) {
    return store.set_job_status(job, host, level, code, text);
  });
}

// The value is written on its own, not in a run of entries: it is not the library's, and a
// write of ours would wait for the library's transaction of the run to end.
bool StoreThread::set_counted_entries(std::uint32_t job, const CountedEntries& counted) {
  return queue_write(
      job, false, [job, counted](JobStore& store) { return store.set_counted_entries(job, counted); }, false);
}

bool StoreThread::queue_write(std::uint32_t job, bool progress, std::function<bool(JobStore&)> write,
                              bool library_entry) {
  Task task{[this, job, progress, write = std::move(write)] {
              const bool stored = write(inner_);
              {
                std::lock_guard lock(mutex_);
                if (--waiting_entries_[job] == 0) waiting_entries_.erase(job);
                --waiting_writes_;
                if (progress) --progress_writes_;
              }
              if (!stored && on_refused_) on_refused_();
            },
            library_entry ? std::optional(job) : std::nullopt};
  if (!library_entry) task.own_write_of = job;
  task.progress = progress;
  // Counted and queued under one lock: every report passes here.
  {
    std::unique_lock lock(mutex_);
    if (backlog_on_) {
      ++waiting_entries_[job];
      const auto [backlog, first] = backlog_.try_emplace(job);
      if (first) backlog_jobs_.push_back(job);
      backlog->second.push_back(std::move(task));
      return true;
    }
    unbacklog_job(job);  // the job's entries keep their order
    ++waiting_writes_;
    ++waiting_entries_[job];
    if (progress) ++progress_writes_;
    in_order_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool StoreThread::congested() const {
  std::lock_guard lock(mutex_);
  return waiting_writes_ >= kMostWaiting / 2;
}

JobsFetch StoreThread::get_jobs() {
  return call_on_thread<JobsFetch>(Lane::Ahead, [this](JobStore& store) {
    JobsFetch fetch = store.get_jobs();
    std::erase_if(fetch.jobs, [this](const TmJobData& job) { return has_waiting_entries(job.id); });
    return fetch;
  });
}

std::optional<std::vector<std::uint32_t>> StoreThread::pending_job_ids() {
  return call_on_thread<std::optional<std::vector<std::uint32_t>>>(Lane::Ahead, [this](JobStore& store) {
    auto ids = store.pending_job_ids();
    if (ids) std::erase_if(*ids, [this](std::uint32_t id) { return has_waiting_entries(id); });
    return ids;
  });
}

void StoreThread::read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) {
  push(Lane::Ahead, {[this, slice = std::move(slice), wanted = std::move(wanted)] {
                       inner_.read_jobs(
                           [this, &slice](JobsSlice part) {
                             const auto waiting = [this](std::uint32_t id) { return has_waiting_entries(id); };
                             std::erase_if(part.jobs, [&waiting](const TmJobData& job) { return waiting(job.id); });
                             std::erase_if(part.left_out, waiting);
                             return slice(std::move(part));
                           },
                           wanted);
                     },
                     std::nullopt});
}

void StoreThread::set_backlog(bool on) {
  std::lock_guard lock(mutex_);
  backlog_on_ = on;
}

void StoreThread::end_backlog_of(std::uint32_t job) {
  {
    std::lock_guard lock(mutex_);
    unbacklog_job(job);
  }
  wake_.notify_one();
}

void StoreThread::backlog_first(std::optional<std::uint32_t> job) {
  {
    std::lock_guard lock(mutex_);
    if (job)
      unbacklog_job(*job);
    else
      unbacklog_all();
  }
  wake_.notify_one();
}

JobFetch StoreThread::get_job(std::uint32_t job_id) {
  backlog_first(job_id);
  return call_on_thread<JobFetch>(Lane::InOrder, [job_id](JobStore& store) { return store.get_job(job_id); });
}

bool StoreThread::cancel_job(std::uint32_t job_id) {
  backlog_first(job_id);
  return call_on_thread<bool>(Lane::InOrder, [job_id](JobStore& store) { return store.cancel_job(job_id); });
}

// The caller goes on at once: what `call` hands back it posts, so the loop never waits for the
// store thread, whatever it is writing.
void StoreThread::call_ahead(std::function<void(JobStore& library)> call) {
  push(Lane::Ahead, {[this, call = std::move(call)] { call(inner_); }, std::nullopt});
}

bool StoreThread::at_end(std::function<void(JobStore& library)> last) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  at_end_.push_back(std::move(last));
  return true;
}

void StoreThread::run_at_end() {
  std::vector<std::function<void(JobStore&)>> last;
  {
    std::lock_guard lock(mutex_);
    last.swap(at_end_);
  }
  for (const auto& call : last) call(inner_);
}

spoolcore::slp_pick::PickRead StoreThread::read_slp_pick(std::uint32_t job_id) {
  backlog_first(job_id);
  return call_on_thread<spoolcore::slp_pick::PickRead>(
      Lane::InOrder, [job_id](JobStore& store) { return store.read_slp_pick(job_id); });
}

std::optional<QueueDestinations> StoreThread::read_queue_destinations(std::uint32_t queue_id) {
  backlog_first(std::nullopt);
  return call_on_thread<std::optional<QueueDestinations>>(
      Lane::InOrder, [queue_id](JobStore& store) { return store.read_queue_destinations(queue_id); });
}

bool StoreThread::set_queue_destinations(std::uint32_t queue_id, const std::string& listed) {
  backlog_first(std::nullopt);
  return call_on_thread<bool>(
      Lane::InOrder, [queue_id, &listed](JobStore& store) { return store.set_queue_destinations(queue_id, listed); });
}

void StoreThread::with_library(const std::function<void()>& call, LibraryCall kind) {
  if (kind == LibraryCall::Change) backlog_first(std::nullopt);
  call_on_thread<bool>(kind == LibraryCall::Read ? Lane::Ahead : Lane::InOrder, [&call, kind](JobStore& store) {
    store.with_library(call, kind);
    return true;
  });
}

std::size_t StoreThread::waiting_fetches() {
  std::lock_guard lock(mutex_);
  return ahead_.size();
}

void StoreThread::when_stored(std::function<void()> stored) {
  backlog_first(std::nullopt);
  push(Lane::InOrder, {std::move(stored), std::nullopt, true});
}

void StoreThread::when_job_stored(std::uint32_t job, std::function<void()> stored) {
  {
    std::lock_guard lock(mutex_);
    unbacklog_job(job);
    in_order_.push_back(Task{std::move(stored), std::nullopt, true, job});
    // Stable: the job's entries keep their order, and so do the others behind them.
    hoist(job);
    confirmation_hoisted_ = true;
  }
  wake_.notify_one();
}

void StoreThread::drain() {
  backlog_first(std::nullopt);
  call_on_thread<bool>(Lane::InOrder, [](JobStore&) { return true; });
}

}  // namespace jobwarden
