/*
 * Wraps another JobStore and passes every call on to it unchanged. Only set_job_status adds
 * anything: it counts each status write, and for progress-level job-released entries it stamps the
 * times of the first and latest release and counts them. After a run, a benchmark reads the public
 * fields: last_release minus first_release spans the releases, and released and writes give the
 * counts. The wrapped store is held by reference, so it must outlive this object.
 */
#pragma once
// A store in front of the task manager's that notes when the loop released its last job, how
// many jobs it released and how many status entries it wrote: the end of a benchmark's run.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/status/status_reporter.h"

namespace bench {

class ReleaseClock final : public jobwarden::JobStore {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReleaseClock(jobwarden::JobStore& inner) : inner_(inner) {}
  bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                      const std::optional<std::string>& text) override {
    ++writes;
    // Only progress-level entries with the job-released code count as releases. All other entries
    // only raise writes.
    if (level == QSA_CATEGORY_PROGRESS && code == QSA_STATUS_JOB_RELEASED) {
      last_release = Clock::now();
      // The first release sets both stamps, so with a single release the span between them is
      // zero.
      if (released == 0) first_release = last_release;
      ++released;
    }
    // The counts and stamps are updated before forwarding, so they include writes that the wrapped
    // store then fails.
    return inner_.set_job_status(job, host, level, code, text);
  }
  jobwarden::JobsFetch get_jobs() override { return inner_.get_jobs(); }
  void read_jobs(std::function<bool(jobwarden::JobsSlice)> slice, std::function<bool()> wanted) override {
    inner_.read_jobs(std::move(slice), std::move(wanted));
  }
  void set_backlog(bool on) override { inner_.set_backlog(on); }
  void end_backlog_of(std::uint32_t job) override { inner_.end_backlog_of(job); }
  jobwarden::JobFetch get_job(std::uint32_t id) override { return inner_.get_job(id); }
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override { return inner_.pending_job_ids(); }
  bool cancel_job(std::uint32_t id) override { return inner_.cancel_job(id); }
  void call_ahead(std::function<void(jobwarden::JobStore& library)> call) override {
    inner_.call_ahead(std::move(call));
  }
  bool at_end(std::function<void(jobwarden::JobStore& library)> last) override {
    return inner_.at_end(std::move(last));
  }
  bool set_counted_entries(std::uint32_t job, const jobwarden::CountedEntries& counted) override {
    return inner_.set_counted_entries(job, counted);
  }
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t id) override { return inner_.read_slp_pick(id); }
  std::optional<jobwarden::QueueDestinations> read_queue_destinations(std::uint32_t id) override {
    return inner_.read_queue_destinations(id);
  }
  bool set_queue_destinations(std::uint32_t id, const std::string& listed) override {
    return inner_.set_queue_destinations(id, listed);
  }
  void flush() override { inner_.flush(); }
  bool congested() const override { return inner_.congested(); }
  void when_stored(std::function<void()> stored) override { inner_.when_stored(std::move(stored)); }
  void when_job_stored(std::uint32_t job, std::function<void()> stored) override {
    inner_.when_job_stored(job, std::move(stored));
  }
  void with_library(const std::function<void()>& call, jobwarden::LibraryCall kind) override {
    inner_.with_library(call, kind);
  }

  // These stay at the clock's zero epoch until a release is seen, so a run with released == 0 has
  // no meaningful span.
  Clock::time_point last_release{};
  Clock::time_point first_release{};
  std::uint64_t released = 0, writes = 0;

 private:
  // A reference, not owned: the wrapped store must outlive this clock.
  jobwarden::JobStore& inner_;
};

}  // namespace bench
