#pragma once
// The second thread of the task manager: it only waits on the wake-up event and turns it into
// a "fetch all jobs" message to the main thread, at most one per rate window.

#include <atomic>
#include <thread>

#include "jobwarden/session_contract/thread_messages.h"
#include "platform/clock/clock.h"
#include "platform/ipc/named_event.h"

namespace jobwarden {

class WakeupWatcher {
 public:
  // `post` sends the wake-up message (a failing post is ignored). The event must outlive the
  // watcher.
  WakeupWatcher(platform::ipc::NamedEvent& event, platform::clock::Clock& clock, std::function<void()> post);
  // Sets the stop flag, signals the event and waits for the thread to end.
  ~WakeupWatcher();
  WakeupWatcher(const WakeupWatcher&) = delete;
  WakeupWatcher& operator=(const WakeupWatcher&) = delete;

 private:
  void run();

  platform::ipc::NamedEvent& event_;
  platform::clock::Clock& clock_;
  std::function<void()> post_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace jobwarden
