/*
 * A thread waits on the named event and lets a coalescer decide which signals and time-outs call
 * post. The destructor ends the thread through the stop flag and the event.
 */
#include "jobwarden/app/wakeup_watcher.h"

#include "jobwarden/app/wakeup_coalescer.h"

namespace jobwarden {

using platform::ipc::NamedEvent;

WakeupWatcher::WakeupWatcher(NamedEvent& event, platform::clock::Clock& clock, std::function<void()> post)
    : event_(event), clock_(clock), post_(std::move(post)), thread_([this] { run(); }) {}

WakeupWatcher::~WakeupWatcher() {
  stop_ = true;
  event_.set();
  if (thread_.joinable()) thread_.join();
}

void WakeupWatcher::run() {
  WakeupCoalescer window(clock_.wall_seconds());
  while (true) {
    std::int64_t timeout_ms = -1;
    // The wait is infinite with nothing pending, else it lasts until the due second; a due time
    // already past waits zero.
    if (auto due = window.pending_due()) timeout_ms = std::max<std::int64_t>(0, (*due - clock_.wall_seconds()) * 1000);
    const NamedEvent::WaitResult result = event_.wait(timeout_ms);
    // The flag is checked before the result, so the destructor's set ends the loop without a post.
    if (stop_) return;
    const std::int64_t now = clock_.wall_seconds();
    if (result == NamedEvent::WaitResult::Signaled) {
      event_.reset();
      if (window.on_wake(now)) post_();
    } else if (result == NamedEvent::WaitResult::TimedOut) {
      if (window.on_timeout(now)) post_();
    } else {
      return;  // the event is gone
    }
  }
}

}  // namespace jobwarden
