#pragma once
// Once the loop has ended, the program still stores what waits and ends its threads, which
// the termination signals no longer interrupt (the loop read them). A further SIGTERM or SIGINT
// meanwhile ends the process at once, as a kill would: every write made so far is durable, and
// a job whose last entries are not stored stays pending for the next start.

#include <atomic>
#include <thread>

namespace jobwarden {

class EndSignalWatch {
 public:
  // Call with the termination signals blocked (every thread of the program blocks them).
  explicit EndSignalWatch(int exit_code);
  ~EndSignalWatch();
  EndSignalWatch(const EndSignalWatch&) = delete;
  EndSignalWatch& operator=(const EndSignalWatch&) = delete;

 private:
  void run() const;

  const int exit_code_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

}  // namespace jobwarden
