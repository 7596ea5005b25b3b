/*
 * Puts every call to the wrapped JobStore on one worker thread, in the order pushed. Writes are
 * queued and return at once; reads block on a future until the worker reaches them, so each sees
 * every write reported before it.
 */
#include "jobwarden/store/store_thread.h"

namespace jobwarden {

StoreThread::StoreThread(JobStore& inner, std::function<void()> on_refused)
    : inner_(inner), on_refused_(std::move(on_refused)), thread_([this] { Run(); }) {}

StoreThread::~StoreThread() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so Run's wait cannot miss it.
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StoreThread::Push(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void StoreThread::Run() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Tasks still queued are run before stopping, so the destructor's join follows every write.
      if (tasks_.empty()) return;  // stopping, and every write made
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Run outside the lock, so Push is not held up by a library call.
    task();
  }
}

template <class Result>
Result StoreThread::Call(std::function<Result(JobStore&)> call) {
  std::promise<Result> promise;
  std::future<Result> result = promise.get_future();
  // Capturing by reference holds because Call does not return before the task has set the value.
  Push([&] { promise.set_value(call(inner_)); });
  return result.get();
}

bool StoreThread::set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                 const std::optional<std::string>& text) {
  // The text is copied into the task, since the worker runs it after this call returns; a refusal
  // is announced on the worker thread.
  Push([this, job, host, level, code, text] {
    if (!inner_.set_job_status(job, host, level, code, text) && on_refused_) on_refused_();
  });
  return true;
}

JobsFetch StoreThread::get_jobs() {
  return Call<JobsFetch>([](JobStore& store) { return store.get_jobs(); });
}

JobFetch StoreThread::get_job(std::uint32_t job_id) {
  return Call<JobFetch>([job_id](JobStore& store) { return store.get_job(job_id); });
}

std::optional<std::vector<std::uint32_t>> StoreThread::pending_job_ids() {
  return Call<std::optional<std::vector<std::uint32_t>>>([](JobStore& store) { return store.pending_job_ids(); });
}

bool StoreThread::cancel_job(std::uint32_t job_id) {
  return Call<bool>([job_id](JobStore& store) { return store.cancel_job(job_id); });
}

void StoreThread::Drain() {
  // A no-op queued behind every earlier task: its result comes only after they have all run.
  Call<bool>([](JobStore&) { return true; });
}

}  // namespace jobwarden
