// The store thread: writes in order behind the loop's back, fetches ahead of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "jobwarden/library_thread/store_thread.h"

namespace jobwarden {
namespace {

// A library whose writes wait until the test lets them go.
class SlowStore final : public JobStore {
 public:
  bool set_job_status(std::uint32_t job, std::uint32_t, std::uint32_t, std::uint32_t code,
                      const std::optional<std::string>&) override {
    writer = std::this_thread::get_id();
    release.wait();
    std::lock_guard lock(mutex);
    written.emplace_back(job, code);
    return code != 999;
  }
  JobsFetch get_jobs() override {
    JobsFetch fetch{FetchStatus::Ok, {}};
    for (std::uint32_t id : {7u, 8u}) {
      fetch.jobs.emplace_back();
      fetch.jobs.back().id = id;
    }
    return fetch;
  }
  JobFetch get_job(std::uint32_t) override { return {}; }
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override { return std::vector<std::uint32_t>{7, 8}; }
  bool cancel_job(std::uint32_t) override { return true; }
  // The values of the user's hive: each noted as (its id, its mark), with the thread it ran on.
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t job) override {
    note(job, kReadPick);
    return {};
  }
  std::optional<QueueDestinations> read_queue_destinations(std::uint32_t queue) override {
    note(queue, kReadQueue);
    return QueueDestinations{};
  }
  bool set_queue_destinations(std::uint32_t queue, const std::string&) override {
    note(queue, kWriteQueue);
    return true;
  }
  void note(std::uint32_t id, std::uint32_t mark) {
    std::lock_guard lock(mutex);
    written.emplace_back(id, mark);
    hive_threads.insert(std::this_thread::get_id());
  }
  bool write_together(const std::function<void()>& writes) override {
    {
      std::lock_guard lock(mutex);
      written.push_back(kBegin);
    }
    writes();
    std::lock_guard lock(mutex);
    written.push_back(kCommit);
    return commits;
  }

  static constexpr std::pair<std::uint32_t, std::uint32_t> kBegin{0, 1}, kCommit{0, 2};
  static constexpr std::uint32_t kReadPick = 4, kReadQueue = 5, kWriteQueue = 6, kChange = 7;
  std::set<std::thread::id> hive_threads;
  bool commits = true;
  std::shared_future<void> release;
  std::atomic<std::thread::id> writer;
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> written;
};

TEST(StoreThread, FetchesGoAheadOfWaitingWritesAndLeaveTheirJobsOut) {
  SlowStore slow;
  std::promise<void> go;
  slow.release = go.get_future().share();
  std::promise<void> refused;
  {
    StoreThread store(slow, [&] { refused.set_value(); });
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 214, std::nullopt));
    while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // under way
    for (std::uint32_t code : {216u, 999u}) EXPECT_TRUE(store.set_job_status(7, 1, 2, code, std::nullopt));
    // The first write holds the thread; the fetch does not wait for the rest.
    JobsFetch fetch;
    std::atomic<bool> fetched{false};
    std::thread fetcher([&] {
      fetch = store.get_jobs();
      fetched = true;
    });
    // The fetch waits behind the write under way (and never hangs the test if it did not).
    while (store.waiting_fetches() == 0 && !fetched) std::this_thread::yield();
    go.set_value();
    fetcher.join();
    ASSERT_EQ(fetch.jobs.size(), 1u);  // job 7 still has entries waiting
    EXPECT_EQ(fetch.jobs[0].id, 8u);
    store.drain();
    EXPECT_EQ(store.pending_job_ids(), (std::vector<std::uint32_t>{7, 8}));
  }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> in_order = {
      {7, 214}, SlowStore::kBegin, {7, 216}, {7, 999}, SlowStore::kCommit};
  EXPECT_EQ(slow.written, in_order);
  EXPECT_EQ(refused.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

// The library has no locks: a call the loop makes itself (a job's transformations, say) runs
// on the store thread, after the write under way and ahead of those that wait.
TEST(StoreThread, LibraryCallsOfTheLoopRunOnTheStoreThreadBetweenWrites) {
  SlowStore slow;
  std::promise<void> go;
  slow.release = go.get_future().share();
  StoreThread store(slow, [] {});
  EXPECT_TRUE(store.set_job_status(7, 1, 2, 214, std::nullopt));
  while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // under way
  for (std::uint32_t code : {216u, 217u}) EXPECT_TRUE(store.set_job_status(7, 1, 2, code, std::nullopt));
  std::thread::id ran_on;
  std::size_t written_before = 0;
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    store.with_library([&] {
      ran_on = std::this_thread::get_id();
      std::lock_guard lock(slow.mutex);
      written_before = slow.written.size();
    });
    returned = true;
  });
  while (store.waiting_fetches() == 0 && !returned) std::this_thread::yield();
  go.set_value();
  caller.join();
  EXPECT_EQ(ran_on, slow.writer.load());
  EXPECT_EQ(written_before, 1u);
  store.drain();
  EXPECT_EQ(slow.written.size(), 5u);  // the two that waited, made together
}

// Notes each library call handed to it, with its kind and the thread it came on, and makes
// none: the library is not touched.
class CallRecorder final : public JobStore {
 public:
  bool set_job_status(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                      const std::optional<std::string>&) override {
    return true;
  }
  JobsFetch get_jobs() override { return {}; }
  JobFetch get_job(std::uint32_t) override { return {}; }
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override { return std::nullopt; }
  bool cancel_job(std::uint32_t) override { return true; }
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t) override { return {}; }
  std::optional<QueueDestinations> read_queue_destinations(std::uint32_t) override { return std::nullopt; }
  bool set_queue_destinations(std::uint32_t, const std::string&) override { return true; }
  void with_library(const std::function<void()>&, LibraryCall kind) override {
    kinds.push_back(kind);
    threads.insert(std::this_thread::get_id());
  }
  std::vector<LibraryCall> kinds;
  std::set<std::thread::id> threads;
};

// What a session or a destination pick asks of the library is made on the store thread, never
// by the caller, with the kind of call each is: reads, and changes of the configuration.
TEST(StoreThread, TheLibraryCallsOfSessionsAndPicksRunOnTheStoreThread) {
  CallRecorder library;
  {
    StoreThread store(library, [] {});
    const std::vector<std::uint32_t> listed = {1, 2};
    const std::vector<std::pair<std::function<void()>, LibraryCall>> calls = {
        {[&] { EXPECT_EQ(store.transformation_count(7), std::nullopt); }, LibraryCall::Read},
        {[&] { EXPECT_EQ(store.installation_folder(), std::nullopt); }, LibraryCall::Read},
        {[&] { store.set_job_dynamic(7, "printer", ""); }, LibraryCall::Change},
        {[&] { EXPECT_EQ(store.new_destination_ids().has_value(), false); }, LibraryCall::Change},
        {[&] { EXPECT_FALSE(store.add_host_and_destination(HostRecord{}, DestinationRecord{})); }, LibraryCall::Change},
        {[&] { store.delete_unshared_destinations(400, listed); }, LibraryCall::Change},
    };
    std::vector<LibraryCall> expected;
    for (const auto& [call, kind] : calls) {
      call();
      expected.push_back(kind);
    }
    store.drain();
    EXPECT_EQ(library.kinds, expected);
  }
  ASSERT_EQ(library.threads.size(), 1u);
  EXPECT_NE(*library.threads.begin(), std::this_thread::get_id());
}

// The values a destination pick keeps in the user's hive are read and written on the store
// thread, never by the caller, in order with the configuration changes around them.
TEST(StoreThread, APicksValuesAreMadeOnTheStoreThreadInOrder) {
  SlowStore slow;
  std::promise<void> go;
  slow.release = go.get_future().share();
  using Made = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  {
    StoreThread store(slow, [] {});
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 214, std::nullopt));
    while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // under way
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 216, std::nullopt));
    std::thread picker([&] {  // the loop applying a pick
      store.read_slp_pick(9);
      EXPECT_TRUE(store.read_queue_destinations(400));
      store.with_library([&] { slow.note(0, SlowStore::kChange); }, LibraryCall::Change);
      EXPECT_TRUE(store.set_queue_destinations(400, "00000001"));
    });
    go.set_value();
    picker.join();
    store.drain();
  }
  ASSERT_GE(slow.written.size(), 1u);
  const Made rest(slow.written.begin() + 1, slow.written.end());
  EXPECT_EQ(rest, (Made{{7, 216},
                        {9, SlowStore::kReadPick},
                        {400, SlowStore::kReadQueue},
                        {0, SlowStore::kChange},
                        {400, SlowStore::kWriteQueue}}));
  EXPECT_EQ(slow.hive_threads, std::set<std::thread::id>{slow.writer.load()});
}

// A call made ahead returns at once and runs on the store thread ahead of the writes that
// wait; what is to be made at the end runs there after the last write, in the order given.
TEST(StoreThread, CallsAheadGoBeforeWaitingWritesAndCallsAtTheEndAfterTheLast) {
  SlowStore slow;
  std::promise<void> go;
  slow.release = go.get_future().share();
  constexpr std::uint32_t kAhead = 20, kEnd = 21;
  {
    StoreThread store(slow, [] {});
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 214, std::nullopt));
    while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // the thread is held
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 216, std::nullopt));
    for (std::uint32_t end : {1u, 2u})
      EXPECT_TRUE(store.at_end([&slow, end](JobStore& library) {
        EXPECT_EQ(&library, &slow);
        slow.note(end, kEnd);
      }));
    store.call_ahead([&slow](JobStore& library) {
      EXPECT_EQ(&library, &slow);
      slow.note(0, kAhead);
    });
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 217, std::nullopt));
    go.set_value();
  }
  using Made = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  Made made;
  std::copy_if(slow.written.begin(), slow.written.end(), std::back_inserter(made),
               [](const auto& entry) { return entry != SlowStore::kBegin && entry != SlowStore::kCommit; });
  EXPECT_EQ(made, (Made{{7, 214}, {0, kAhead}, {7, 216}, {7, 217}, {1, kEnd}, {2, kEnd}}));
  EXPECT_EQ(slow.hive_threads, std::set<std::thread::id>{slow.writer.load()});
}

// The first entries of fetched jobs wait apart: a job with such entries is left out of a read,
// its own later write and its confirmation take them first, and the rest is made in the end.
TEST(StoreThread, BackloggedEntriesGoFirstForTheirJobAndAreAllMade) {
  SlowStore slow;
  std::promise<void> go;
  go.set_value();
  slow.release = go.get_future().share();
  using Written = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  const auto of_job = [&slow](std::uint32_t job) {
    std::lock_guard lock(slow.mutex);
    Written out;
    for (const auto& entry : slow.written)
      if (entry.first == job && entry != SlowStore::kBegin && entry != SlowStore::kCommit) out.push_back(entry);
    return out;
  };
  {
    StoreThread store(slow, [] {});
    store.set_backlog(true);
    for (const auto& [job, code] : Written{{5, 214}, {5, 216}, {6, 214}, {8, 214}})
      EXPECT_TRUE(store.set_job_status(job, 1, 3, code, std::nullopt));
    store.set_backlog(false);
    std::promise<JobsSlice> read;
    store.read_jobs(
        [&read](JobsSlice part) {
          read.set_value(std::move(part));
          return true;
        },
        {});
    const JobsSlice part = read.get_future().get();
    ASSERT_EQ(part.jobs.size(), 1u);  // job 8's entries wait
    EXPECT_EQ(part.jobs[0].id, 7u);
    EXPECT_TRUE(part.left_out.empty());
    EXPECT_TRUE(store.set_job_status(5, 1, 3, 250, std::nullopt));
    std::promise<void> confirmed;
    store.when_job_stored(6, [&confirmed] { confirmed.set_value(); });
    confirmed.get_future().wait();
    EXPECT_EQ(of_job(6), (Written{{6, 214}}));
  }
  EXPECT_EQ(of_job(5), (Written{{5, 214}, {5, 216}, {5, 250}}));
  EXPECT_EQ(of_job(8), (Written{{8, 214}}));
}

// Writes that waited in a row get one flush, in the order they were reported; a flush that
// fails is a refusal.
TEST(StoreThread, WritesThatWaitedInARowAreFlushedTogether) {
  for (const bool commits : {true, false}) {
    SCOPED_TRACE(commits ? "committed" : "the flush fails");
    SlowStore slow;
    slow.commits = commits;
    std::promise<void> go;
    slow.release = go.get_future().share();
    std::atomic<bool> refused{false};
    {
      StoreThread store(slow, [&] { refused = true; });
      EXPECT_TRUE(store.set_job_status(7, 1, 3, 214, std::nullopt));
      while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // taken alone
      for (const auto& [job, code] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
               {7, 216}, {7, 217}, {8, 214}, {8, 216}, {7, 250}, {8, 250}})
        EXPECT_TRUE(store.set_job_status(job, 1, 3, code, std::nullopt));
      go.set_value();
      store.drain();
      EXPECT_EQ(store.pending_job_ids(), (std::vector<std::uint32_t>{7, 8}));  // none waits any more
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> made = {
        {7, 214}, SlowStore::kBegin, {7, 216}, {7, 217}, {8, 214}, {8, 216}, {7, 250}, {8, 250}, SlowStore::kCommit};
    EXPECT_EQ(slow.written, made);
    EXPECT_EQ(refused, !commits);
  }
}

// The caller is told on the store thread once every entry it reported before is stored, and
// does not wait for it meanwhile.
TEST(StoreThread, AConfirmationComesAfterTheEntriesBeforeItAreStoredAndNeverBlocksTheCaller) {
  SlowStore slow;
  std::promise<void> go;
  slow.release = go.get_future().share();
  std::promise<std::vector<std::pair<std::uint32_t, std::uint32_t>>> stored;
  std::thread::id confirmed_on;
  {
    StoreThread store(slow, [] {});
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 214, std::nullopt));
    while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // under way
    for (std::uint32_t code : {216u, 250u}) EXPECT_TRUE(store.set_job_status(7, 1, 2, code, std::nullopt));
    // Returns while the first write is still held.
    store.when_stored([&] {
      confirmed_on = std::this_thread::get_id();
      std::lock_guard lock(slow.mutex);
      stored.set_value(slow.written);
    });
    EXPECT_TRUE(store.set_job_status(8, 1, 2, 214, std::nullopt));  // reported afterwards: not waited for
    go.set_value();
  }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> before = {
      {7, 214}, SlowStore::kBegin, {7, 216}, {7, 250}, SlowStore::kCommit};
  EXPECT_EQ(stored.get_future().get(), before);
  EXPECT_EQ(confirmed_on, slow.writer.load());
  EXPECT_EQ(slow.written.back(), (std::pair<std::uint32_t, std::uint32_t>{8, 214}));
}

}  // namespace
}  // namespace jobwarden

namespace jobwarden {
namespace {

// Hosts that deliver at the same time share one flush: their confirmations join the writes
// waiting around them, each told once the run is durable, and a write behind the last of them
// is left for the next run.
TEST(StoreThread, ConfirmationsWaitingAmongWritesShareOneFlush) {
  SlowStore slow;
  std::promise<void> go;
  slow.release = go.get_future().share();
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> seen(2);
  {
    StoreThread store(slow, [] {});
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 214, std::nullopt));
    while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // under way
    for (std::uint32_t host = 0; host < 2; ++host) {
      EXPECT_TRUE(store.set_job_status(10 + host, 1, 0, 2, std::nullopt));
      store.when_stored([&, host] {
        std::lock_guard lock(slow.mutex);
        seen[host] = slow.written;
      });
    }
    EXPECT_TRUE(store.set_job_status(9, 1, 2, 214, std::nullopt));
    go.set_value();
  }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> run = {
      {7, 214}, SlowStore::kBegin, {10, 2}, {11, 2}, SlowStore::kCommit};
  EXPECT_EQ(seen[0], run);
  EXPECT_EQ(seen[1], run);
  EXPECT_EQ(slow.written.back(), (std::pair<std::uint32_t, std::uint32_t>{9, 214}));
}

}  // namespace
}  // namespace jobwarden

namespace jobwarden {
namespace {

// The record that a job was delivered waits for the run under way and for its own job's
// entries, in their order, never for the backlog of other jobs' entries reported before it
// (a start with thousands of pending jobs schedules each of them).
TEST(StoreThread, ADeliveredJobsRecordGoesAheadOfOtherJobsWaitingEntries) {
  SlowStore slow;
  std::promise<void> go;
  slow.release = go.get_future().share();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  {
    StoreThread store(slow, [] {});
    EXPECT_TRUE(store.set_job_status(1, 1, 2, 214, std::nullopt));
    while (slow.writer.load() == std::thread::id()) std::this_thread::yield();  // under way
    EXPECT_TRUE(store.set_job_status(7, 1, 3, 214, std::nullopt));
    for (std::uint32_t job = 100; job < 1100; ++job) EXPECT_TRUE(store.set_job_status(job, 1, 3, 214, std::nullopt));
    EXPECT_TRUE(store.set_job_status(7, 1, 2, 250, std::nullopt));
    EXPECT_TRUE(store.set_job_status(7, 1, 0, 2, std::nullopt));
    store.when_job_stored(7, [&] {
      std::lock_guard lock(slow.mutex);
      seen = slow.written;
    });
    go.set_value();
  }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> delivered = {
      {1, 214}, SlowStore::kBegin, {7, 214}, {7, 250}, {7, 2}, SlowStore::kCommit};
  EXPECT_EQ(seen, delivered);
  // Every other entry is stored all the same, in the order reported.
  std::vector<std::uint32_t> others;
  for (const auto& [job, code] : slow.written)
    if (job >= 100) others.push_back(job);
  ASSERT_EQ(others.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(others.begin(), others.end()));
}

// A library whose every write takes a while, as a hive with many thousand jobs does.
class PacedStore final : public JobStore {
 public:
  bool set_job_status(std::uint32_t job, std::uint32_t, std::uint32_t, std::uint32_t code,
                      const std::optional<std::string>&) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(mutex);
    written.emplace_back(job, code);
    return true;
  }
  bool set_counted_entries(std::uint32_t job, const CountedEntries&) override {
    return set_job_status(job, 0, 0, kCounted, std::nullopt);
  }
  JobsFetch get_jobs() override { return {FetchStatus::Ok, {}}; }
  JobFetch get_job(std::uint32_t) override { return {}; }
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override { return std::vector<std::uint32_t>{}; }
  bool cancel_job(std::uint32_t) override { return true; }
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t) override { return {}; }
  std::optional<QueueDestinations> read_queue_destinations(std::uint32_t) override { return std::nullopt; }
  bool set_queue_destinations(std::uint32_t, const std::string&) override { return true; }

  static constexpr std::uint32_t kCounted = 1;
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> written;
};

// The end makes the notes of the jobs that stay pending only while its budget lasts: a backlog
// of thousands of jobs (half of them with a write that cannot join a run, so that it goes in
// order) is dropped once the budget is spent, the rest of a run of it under way included. What
// was reported in order before the end is made all the same.
TEST(StoreThread, TheEndDropsTheBacklogOnceItsBudgetIsSpent) {
  constexpr std::uint32_t kJobs = 2000;
  PacedStore paced;
  {
    StoreThread store(paced, [] {});
    store.set_backlog(true);
    for (std::uint32_t job = 100; job < 100 + kJobs; ++job) {
      EXPECT_TRUE(store.set_job_status(job, 1, 3, 216, std::nullopt));
      if (job % 2 == 0) {
        EXPECT_TRUE(store.set_counted_entries(job, {}));
      }
    }
    store.set_backlog(false);
    EXPECT_TRUE(store.set_job_status(1, 1, 2, 214, std::nullopt));
    store.keep_backlog_for(std::chrono::milliseconds(20));
  }
  std::lock_guard lock(paced.mutex);
  EXPECT_NE(std::find(paced.written.begin(), paced.written.end(), std::pair<std::uint32_t, std::uint32_t>{1, 214}),
            paced.written.end());
  // Made whole, the backlog is 3000 writes of 2 ms each.
  EXPECT_LT(paced.written.size(), kJobs / 2);
}

}  // namespace
}  // namespace jobwarden
