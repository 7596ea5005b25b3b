#pragma once
// Measures how long the caller is blocked in each call to the store it wraps: the figure that
// says whether status writes stall the main loop's sockets.

#include <chrono>
#include <cstdint>

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

struct BlockedTime {
  std::uint64_t calls = 0;
  std::chrono::nanoseconds total{0};
  std::chrono::nanoseconds longest{0};
};

class TimedStore final : public JobStore {
 public:
  explicit TimedStore(JobStore& inner) : inner_(inner) {}

  [[nodiscard]] bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                    const std::optional<std::string>& text) override;
  JobsFetch get_jobs() override;
  // Counted as a read: what the caller waits for (nothing, with a store thread).
  void read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) override;
  void set_backlog(bool on) override { inner_.set_backlog(on); }
  void end_backlog_of(std::uint32_t job) override { inner_.end_backlog_of(job); }
  JobFetch get_job(std::uint32_t job_id) override;
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> pending_job_ids() override;
  [[nodiscard]] bool cancel_job(std::uint32_t job_id) override;
  // Counted as taking a job number: a session asking for one is what calls ahead.
  void call_ahead(std::function<void(JobStore& library)> call) override;
  [[nodiscard]] bool at_end(std::function<void(JobStore& library)> last) override {
    return inner_.at_end(std::move(last));
  }
  [[nodiscard]] bool set_counted_entries(std::uint32_t job, const CountedEntries& counted) override;
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t job_id) override;
  [[nodiscard]] std::optional<QueueDestinations> read_queue_destinations(std::uint32_t queue_id) override;
  [[nodiscard]] bool set_queue_destinations(std::uint32_t queue_id, const std::string& listed) override;
  void flush() override;
  void when_stored(std::function<void()> stored) override;
  void when_job_stored(std::uint32_t job, std::function<void()> stored) override;
  [[nodiscard]] bool write_together(const std::function<void()>& writes) override;
  void with_library(const std::function<void()>& call, LibraryCall kind = LibraryCall::Read) override;
  [[nodiscard]] bool congested() const override { return inner_.congested(); }

  // Status writes and reads apart: the writes are what a session's step waits for.
  const BlockedTime& writes() const { return writes_; }
  const BlockedTime& reads() const { return reads_; }
  // Asking for an LPD job number where the store makes its calls (what a session that finds
  // none ready does).
  const BlockedTime& job_numbers() const { return job_numbers_; }
  // Waiting for every entry to be stored (only before the idle end, when no session runs).
  const BlockedTime& flushes() const { return flushes_; }
  // Runs of writes made durable together: their writes and the one flush.
  const BlockedTime& together() const { return together_; }
  // From asking to be told that the entries so far are stored until being told. The caller
  // does not wait for it; what waits meanwhile is the caller's own (a host after its delivered
  // job). Counted where `stored` runs: read it once the store has finished.
  const BlockedTime& confirmations() const { return confirmations_; }
  // When the last confirmation came (a delivered job counts as delivered then).
  std::chrono::steady_clock::time_point last_confirmation() const { return last_confirmation_; }

 private:
  // `stored`, counted as a confirmation once it runs.
  std::function<void()> timed_confirmation(std::function<void()> stored);
  template <class F>
  auto timed(BlockedTime& into, F&& call);

  JobStore& inner_;
  BlockedTime writes_;
  BlockedTime reads_;
  BlockedTime job_numbers_;
  BlockedTime flushes_;
  BlockedTime together_;
  BlockedTime confirmations_;
  std::chrono::steady_clock::time_point last_confirmation_{};
};

}  // namespace jobwarden
