#pragma once
// The LPD sessions' job numbers. Each number is taken where the store makes its calls (it is
// stored in the user's hive before it is given), so that the loop never writes the hive itself
// and never waits for it. Once sessions follow one another, numbers are taken a few ahead of
// need, so that a session made by the loop finds its number ready. No more are taken ahead than
// were given, at most kMostAhead: a run killed before it could give them back makes the next
// start skip those, and a run that sends one job skips none. Those never given go back when the
// store they were taken from ends, so that the next start goes on after the last one used; a
// store without an end of its own (one whose caller makes every call) is never asked ahead.
// After a server refused a job (jump), the numbers ready are dropped and the next is taken at a
// random point of the range.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/lpd/lpd_job_numbers.h"

namespace jobwarden {

class LpdJobNumberPool {
 public:
  // `hive`: where the numbers are kept (the user's hive unless a test counts them).
  explicit LpdJobNumberPool(std::shared_ptr<LpdJobNumbers> hive = std::make_shared<LpdJobNumbers>());

  // A number taken ahead of need; nothing when none is ready (then ask).
  [[nodiscard]] std::optional<std::string> ready(JobStore& store);
  // Takes a number where `store` makes its calls, one that is ready if there is one, and runs
  // `given` with it (nothing when it could not be stored). Returns at once; same rules for
  // `given` as for `stored` of the store's when_stored: it can only post a message.
  void ask(JobStore& store, std::function<void(std::optional<std::string>)> given);
  // A server refused a job under its number: the numbers ready are never given, and the next
  // one taken starts at a random point, away from the numbers the server holds.
  void jump();

  // The most numbers taken ahead at once; more are taken when half of them are given.
  static constexpr std::size_t kMostAhead = 16;

 private:
  struct Numbers;
  // The numbers are shared with the calls on the store's side, which may outlive the pool.
  std::shared_ptr<Numbers> numbers_;
};

}  // namespace jobwarden
