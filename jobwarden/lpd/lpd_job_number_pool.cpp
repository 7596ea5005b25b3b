#include "jobwarden/lpd/lpd_job_number_pool.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace jobwarden {

// Used on the loop and where the store makes its calls: every member under `mutex`.
struct LpdJobNumberPool::Numbers {
  explicit Numbers(std::shared_ptr<LpdJobNumbers> numbers) : hive(std::move(numbers)) {}

  const std::shared_ptr<LpdJobNumbers> hive;  // used only where the store makes its calls
  std::mutex mutex;
  std::deque<std::string> ready;  // taken ahead, ready to be given
  std::size_t given = 0;
  bool taking = false;
  bool jump = false;                 // the next take starts at a random point
  const JobStore* ending = nullptr;  // the store whose end gives back what is ready

  // Under `mutex`: as many as were given, 1 to kMostAhead.
  std::size_t most_ahead() const { return std::clamp<std::size_t>(given, 1, kMostAhead); }
  // A number that is ready; nothing when none is.
  std::optional<std::string> pop();
  // How many to take at once from `store`: as many as were given, 1 to kMostAhead, less those
  // ready; one where nothing ready could be given back.
  std::size_t wanted(const JobStore& store);
  // Where the store makes its calls: takes what is wanted (none when it cannot be stored).
  void take(const JobStore& store);
  // Where the store makes its calls: a number that is ready, else one taken now.
  std::optional<std::string> take_one(const JobStore& store);
  // Asks the store for numbers ahead when few are ready and none are being taken.
  static void take_ahead(const std::shared_ptr<Numbers>& numbers, JobStore& store);
  // Where the store makes its calls, after its last write: what is ready goes back.
  void give_back();
};

std::optional<std::string> LpdJobNumberPool::Numbers::pop() {
  std::lock_guard lock(mutex);
  if (ready.empty()) return std::nullopt;
  std::optional<std::string> number = std::move(ready.front());
  ready.pop_front();
  ++given;
  return number;
}

std::size_t LpdJobNumberPool::Numbers::wanted(const JobStore& store) {
  std::lock_guard lock(mutex);
  if (ending != &store) return 1;
  const std::size_t most = most_ahead();
  // Sessions that asked one after another find some ready: never more than wanted wait.
  return std::max<std::size_t>(1, most - std::min(most, ready.size()));
}

void LpdJobNumberPool::Numbers::take(const JobStore& store) {
  const std::size_t count = wanted(store);
  bool from_random_point = false;
  {
    std::lock_guard lock(mutex);
    from_random_point = std::exchange(jump, false);
  }
  std::vector<std::string> taken = hive->take(count, from_random_point);
  std::lock_guard lock(mutex);
  ready.insert(ready.end(), taken.begin(), taken.end());
}

std::optional<std::string> LpdJobNumberPool::Numbers::take_one(const JobStore& store) {
  if (std::optional<std::string> number = pop()) return number;
  take(store);
  return pop();
}

void LpdJobNumberPool::Numbers::take_ahead(const std::shared_ptr<Numbers>& numbers, JobStore& store) {
  bool ends_here = false;
  {
    std::lock_guard lock(numbers->mutex);
    // A run that has given one number may never need another: what a kill leaves taken and
    // unused is skipped by the next start, so no more is taken ahead than was given.
    if (numbers->given < 2 || numbers->taking || numbers->ready.size() >= numbers->most_ahead() / 2) return;
    numbers->taking = true;
    ends_here = numbers->ending == &store;
  }
  // Numbers are taken ahead only from a store that gives them back at its end.
  if (!ends_here && !store.at_end([numbers](JobStore&) { numbers->give_back(); })) {
    std::lock_guard lock(numbers->mutex);
    numbers->taking = false;
    return;
  }
  {
    std::lock_guard lock(numbers->mutex);
    numbers->ending = &store;
  }
  store.call_ahead([numbers, &store](JobStore&) {
    numbers->take(store);
    std::lock_guard lock(numbers->mutex);
    numbers->taking = false;
  });
}

void LpdJobNumberPool::Numbers::give_back() {
  std::size_t unused = 0;
  {
    std::lock_guard lock(mutex);
    unused = ready.size();
    ready.clear();
    ending = nullptr;
  }
  hive->give_back(unused);
}

LpdJobNumberPool::LpdJobNumberPool(std::shared_ptr<LpdJobNumbers> hive)
    : numbers_(std::make_shared<Numbers>(std::move(hive))) {}

std::optional<std::string> LpdJobNumberPool::ready(JobStore& store) {
  std::optional<std::string> number = numbers_->pop();
  if (number) Numbers::take_ahead(numbers_, store);
  return number;
}

// None ready (the first session, or sessions made faster than numbers are taken): the store
// takes it with the call under way, and the next sessions' numbers with it; the session that
// asked goes on once it comes, posted back to the loop.
void LpdJobNumberPool::ask(JobStore& store, std::function<void(std::optional<std::string>)> given) {
  store.call_ahead([numbers = numbers_, &store, given = std::move(given)](JobStore&) {
    std::optional<std::string> number = numbers->take_one(store);
    given(number);
    if (number) Numbers::take_ahead(numbers, store);
  });
}

void LpdJobNumberPool::jump() {
  std::lock_guard lock(numbers_->mutex);
  // Skipped, not given back: taken at the old place, they would collide as the refused one did.
  numbers_->ready.clear();
  numbers_->jump = true;
}

}  // namespace jobwarden
