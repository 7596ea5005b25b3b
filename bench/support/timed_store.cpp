/*
 * Wraps a JobStore and forwards each call it times to the inner store, measuring the call with the
 * steady clock. The time goes into one of five BlockedTime tallies chosen by the kind of call.
 * Status and queue-destination writes, cancels and counted entries go to writes; fetches, reads
 * and library calls go to reads; call_ahead goes to job numbers; flush and write_together each
 * have their own tally. Confirmations are a sixth tally, timed from the moment one is asked for
 * until the inner store runs its callback.
 */
#include "bench/support/timed_store.h"

#include <algorithm>

namespace jobwarden {

namespace {

// Adds one call to the tally: with calls of 2 ms and 5 ms, calls is 2, total is 7 ms and longest
// is 5 ms.
void count_since(BlockedTime& into, std::chrono::steady_clock::time_point start) {
  const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  ++into.calls;
  into.total += spent;
  into.longest = std::max(into.longest, spent);
}

}  // namespace

template <class F>
auto TimedStore::timed(BlockedTime& into, F&& call) {
  const auto start = std::chrono::steady_clock::now();
  auto result = call();
  count_since(into, start);
  return result;
}

bool TimedStore::set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                const std::optional<std::string>& text) {
  return timed(writes_, [&] { return inner_.set_job_status(job, host, level, code, text); });
}

JobsFetch TimedStore::get_jobs() {
  return timed(reads_, [&] { return inner_.get_jobs(); });
}

JobFetch TimedStore::get_job(std::uint32_t job_id) {
  return timed(reads_, [&] { return inner_.get_job(job_id); });
}

void TimedStore::read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) {
  // The lambda returns true only because timed keeps and returns the call's result, which a void
  // call cannot give.
  timed(reads_, [&] {
    inner_.read_jobs(std::move(slice), std::move(wanted));
    return true;
  });
}

std::optional<std::vector<std::uint32_t>> TimedStore::pending_job_ids() {
  return timed(reads_, [&] { return inner_.pending_job_ids(); });
}

bool TimedStore::cancel_job(std::uint32_t job_id) {
  return timed(writes_, [&] { return inner_.cancel_job(job_id); });
}

void TimedStore::call_ahead(std::function<void(JobStore& library)> call) {
  timed(job_numbers_, [&] {
    inner_.call_ahead(std::move(call));
    return true;
  });
}

bool TimedStore::set_counted_entries(std::uint32_t job, const CountedEntries& counted) {
  return timed(writes_, [&] { return inner_.set_counted_entries(job, counted); });
}

spoolcore::slp_pick::PickRead TimedStore::read_slp_pick(std::uint32_t job_id) {
  return timed(reads_, [&] { return inner_.read_slp_pick(job_id); });
}

std::optional<QueueDestinations> TimedStore::read_queue_destinations(std::uint32_t queue_id) {
  return timed(reads_, [&] { return inner_.read_queue_destinations(queue_id); });
}

bool TimedStore::set_queue_destinations(std::uint32_t queue_id, const std::string& listed) {
  return timed(writes_, [&] { return inner_.set_queue_destinations(queue_id, listed); });
}

void TimedStore::flush() {
  timed(flushes_, [&] {
    inner_.flush();
    return true;
  });
}

std::function<void()> TimedStore::timed_confirmation(std::function<void()> stored) {
  // The start is captured when the confirmation is asked for, not when stored runs.
  return [this, start = std::chrono::steady_clock::now(), stored = std::move(stored)] {
    // The count and the time are updated before stored runs, so stored already sees this
    // confirmation in the tallies.
    count_since(confirmations_, start);
    last_confirmation_ = std::chrono::steady_clock::now();
    stored();
  };
}

void TimedStore::when_stored(std::function<void()> stored) {
  inner_.when_stored(timed_confirmation(std::move(stored)));
}

void TimedStore::when_job_stored(std::uint32_t job, std::function<void()> stored) {
  inner_.when_job_stored(job, timed_confirmation(std::move(stored)));
}

bool TimedStore::write_together(const std::function<void()>& writes) {
  return timed(together_, [&] { return inner_.write_together(writes); });
}

void TimedStore::with_library(const std::function<void()>& call, LibraryCall kind) {
  // Every library call is counted as a read, whatever its kind.
  timed(reads_, [&] {
    inner_.with_library(call, kind);
    return true;
  });
}

}  // namespace jobwarden
