#pragma once
// The job library on a thread of its own. Every status entry is a durable write; on this
// thread they are made one after another, in the order they were reported, while the main
// loop goes on serving its sockets. Reads (the fetches) wait for the writes before them, so
// they see every entry reported so far. The library has no locks: this thread makes all calls.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "jobwarden/store/job_store.h"

namespace jobwarden {

class StoreThread final : public JobStore {
 public:
  // `on_refused` runs on the store thread when the library refused a report.
  StoreThread(JobStore& inner, std::function<void()> on_refused);
  // Makes every write that waits, then ends the thread.
  ~StoreThread() override;
  StoreThread(const StoreThread&) = delete;
  StoreThread& operator=(const StoreThread&) = delete;

  // Queued; true at once. A refusal is announced through on_refused.
  bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                      const std::optional<std::string>& text) override;
  JobsFetch get_jobs() override;
  JobFetch get_job(std::uint32_t job_id) override;
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override;
  bool cancel_job(std::uint32_t job_id) override;
  // Waits until every queued write is made.
  void Drain();

 private:
  template <class Result>
  Result Call(std::function<Result(JobStore&)> call);
  void Push(std::function<void()> task);
  void Run();

  JobStore& inner_;
  std::function<void()> on_refused_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace jobwarden
