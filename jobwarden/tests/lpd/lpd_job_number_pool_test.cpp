// The LPD sessions' job numbers: taken where the store makes its calls, a few ahead once
// sessions follow one another, and those never given back when the store ends.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "jobwarden/library_thread/store_thread.h"
#include "jobwarden/lpd/lpd_job_number_pool.h"

namespace jobwarden {
namespace {

// The hive's job numbers, counted, with a status write that holds the thread that makes it
// until the test lets it go.
class NumberHive final : public JobStore {
 public:
  NumberHive() { go_now(); }
  bool set_job_status(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                      const std::optional<std::string>&) override {
    writing = true;
    release.wait();
    return true;
  }
  JobsFetch get_jobs() override { return {}; }
  JobFetch get_job(std::uint32_t) override { return {}; }
  std::optional<std::vector<std::uint32_t>> pending_job_ids() override { return std::nullopt; }
  bool cancel_job(std::uint32_t) override { return true; }
  spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t) override { return {}; }
  std::optional<QueueDestinations> read_queue_destinations(std::uint32_t) override { return std::nullopt; }
  bool set_queue_destinations(std::uint32_t, const std::string&) override { return true; }

  // Holds the next status write until go_now.
  void hold() {
    go_ = {};
    release = go_.get_future().share();
  }
  void go_now() { go_.set_value(); }
  void note() {
    std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
  }

  std::atomic<bool> writing = false;
  std::shared_future<void> release;
  std::atomic<int> taken = 0;
  std::atomic<int> jumps = 0;
  std::vector<std::size_t> given_back;
  std::mutex mutex;
  std::set<std::thread::id> threads;

 private:
  std::promise<void> go_;
};

// The hive's numbers, counted in the hive above: 1, 2, 3, ... whatever the jumps.
class CountedNumbers final : public LpdJobNumbers {
 public:
  explicit CountedNumbers(NumberHive& hive) : hive_(hive) {}
  std::vector<std::string> take(std::size_t count, bool jump) override {
    hive_.jumps += jump ? 1 : 0;
    std::vector<std::string> numbers;
    for (std::size_t i = 0; i < count; ++i) {
      hive_.note();
      numbers.push_back(std::to_string(++hive_.taken));
    }
    return numbers;
  }
  void give_back(std::size_t unused) override {
    hive_.note();
    hive_.given_back.push_back(unused);
  }

 private:
  NumberHive& hive_;
};

std::future<std::optional<std::string>> ask(LpdJobNumberPool& pool, JobStore& store) {
  auto given = std::make_shared<std::promise<std::optional<std::string>>>();
  pool.ask(store, [given](std::optional<std::string> number) { given->set_value(std::move(number)); });
  return given->get_future();
}

// The loop takes a session's job number without ever waiting for the store thread: one ready
// is taken from memory; when none is, the thread is asked and answers once it has taken it,
// however long the write under way holds it. The first comes alone, as a run that sends one
// job may never need another (a kill would skip those taken ahead); once sessions follow one
// another, numbers are taken ahead, no more than were given.
TEST(LpdJobNumberPool, TheLoopTakesJobNumbersWithoutWaitingForTheStoreThread) {
  NumberHive hive;
  hive.hold();
  LpdJobNumberPool pool(std::make_shared<CountedNumbers>(hive));
  StoreThread store(hive, [] {});
  (void)store.set_job_status(7, 1, 2, 214, std::nullopt);
  while (!hive.writing) std::this_thread::yield();  // the thread is held
  EXPECT_EQ(pool.ready(store), std::nullopt);
  std::future<std::optional<std::string>> first = ask(pool, store);  // returns at once
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  hive.go_now();
  EXPECT_EQ(first.get(), "1");
  store.drain();
  EXPECT_EQ(hive.taken, 1);
  EXPECT_EQ(pool.ready(store), std::nullopt);  // none taken ahead of one given
  EXPECT_EQ(ask(pool, store).get(), "2");
  store.drain();
  EXPECT_EQ(hive.taken, 4);  // two taken ahead of the next sessions
  EXPECT_EQ(pool.ready(store), "3");
  EXPECT_EQ(pool.ready(store), "4");
  store.drain();
  EXPECT_EQ(hive.taken, 8);  // four given: four ahead
  EXPECT_EQ(ask(pool, store).get(), "5");
  store.drain();
  std::lock_guard lock(hive.mutex);
  EXPECT_EQ(hive.threads.size(), 1u);
  EXPECT_FALSE(hive.threads.contains(std::this_thread::get_id()));
}

// What was taken ahead and never given goes back when the store thread ends, there, after its
// last write; a pool that outlives its store goes on with the next one. A store without an end
// of its own (its caller makes every call) is never asked ahead: each number comes alone.
TEST(LpdJobNumberPool, NumbersNeverGivenGoBackWhenTheStoreEndsAndOnlyThen) {
  NumberHive hive;
  LpdJobNumberPool pool(std::make_shared<CountedNumbers>(hive));
  {
    StoreThread store(hive, [] {});
    EXPECT_EQ(ask(pool, store).get(), "1");
    EXPECT_EQ(ask(pool, store).get(), "2");
    store.drain();
    EXPECT_EQ(pool.ready(store), "3");  // "4" stays ready
    store.drain();
    EXPECT_TRUE(hive.given_back.empty());
  }
  EXPECT_EQ(hive.given_back, std::vector<std::size_t>{1});
  {
    StoreThread next(hive, [] {});
    EXPECT_EQ(pool.ready(next), std::nullopt);  // what went back is not given
    EXPECT_EQ(ask(pool, next).get(), "5");      // and four taken ahead, as four were given
    next.drain();
  }
  EXPECT_EQ(hive.taken, 9);
  EXPECT_EQ(hive.given_back, (std::vector<std::size_t>{1, 4}));
  for (int i = 10; i <= 14; ++i) {
    EXPECT_EQ(pool.ready(hive), std::nullopt);
    EXPECT_EQ(ask(pool, hive).get(), std::to_string(i));
  }
  EXPECT_EQ(hive.taken, 14);
  EXPECT_EQ(hive.given_back.size(), 2u);
}

// After a refusal the numbers ready are dropped (taken at the old place, they would collide as
// the refused one did) and the next is taken from a random point.
TEST(LpdJobNumberPool, AJumpDropsTheNumbersReadyAndTakesTheNextFromARandomPoint) {
  NumberHive hive;
  LpdJobNumberPool pool(std::make_shared<CountedNumbers>(hive));
  StoreThread store(hive, [] {});
  EXPECT_EQ(ask(pool, store).get(), "1");
  EXPECT_EQ(ask(pool, store).get(), "2");
  store.drain();  // "3" and "4" ready
  pool.jump();
  EXPECT_EQ(pool.ready(store), std::nullopt);
  EXPECT_EQ(ask(pool, store).get(), "5");
  store.drain();
  EXPECT_EQ(hive.jumps, 1);
  EXPECT_EQ(pool.ready(store), "6");  // after the jump, in order again
}

}  // namespace
}  // namespace jobwarden
