/*
 * Ends the server's run once timeout_ms has passed with no activity and no server lock is counted.
 * start stamps the time and launches the watcher thread, and activity restamps the time and wakes
 * it. The watcher sleeps until the first activity and then waits out a deadline that each later
 * activity pushes back. After that it calls end_run under the shutdown mutex. The destructor sets
 * stopping_ and joins the thread.
 */
#include "program_frame/idle_monitor.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace program_frame {

IdleMonitor::IdleMonitor(const platform::com::ServerLocks& locks, std::mutex& shutdown_lock,
                         std::function<void()> end_run, std::int64_t timeout_ms)
    : locks_(locks), shutdown_lock_(shutdown_lock), end_run_(std::move(end_run)), timeout_ms_(timeout_ms) {}

IdleMonitor::~IdleMonitor() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool IdleMonitor::start() {
  last_activity_ms_.store(platform::clock::system_clock().monotonic_ms());
  try {
    thread_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void IdleMonitor::activity() {
  {
    std::lock_guard guard(mutex_);
    last_activity_ms_.store(platform::clock::system_clock().monotonic_ms());
    activity_.store(true);
  }
  wake_.notify_all();
}

void IdleMonitor::recheck() {
  { std::lock_guard guard(mutex_); }
  wake_.notify_all();
}

void IdleMonitor::watch() {
  std::unique_lock lock(mutex_);
  while (wait_for_activity(lock)) {
    if (!idle_for_timeout(lock)) continue;
    lock.unlock();  // an unlock under the shutdown lock must not wait for this thread
    {
      std::lock_guard shutdown(shutdown_lock_);
      // Activity that slipped in just now, or an object that is still held, keeps the server.
      if (!activity_.load() && locks_.count() == 0) end_run_();
    }
    lock.lock();
  }
}

bool IdleMonitor::wait_for_activity(std::unique_lock<std::mutex>& lock) {
  // Timing starts only after an activity call; after start alone, the watcher waits indefinitely.
  wake_.wait(lock, [this] { return stopping_ || activity_.load(); });
  return !stopping_;
}

bool IdleMonitor::idle_for_timeout(std::unique_lock<std::mutex>& lock) {
  platform::clock::Clock& clock = platform::clock::system_clock();
  // The flag is cleared here so that any activity from now on is seen below and moves the
  // deadline.
  activity_.store(false);
  std::int64_t deadline = last_activity_ms_.load() + timeout_ms_;
  for (;;) {
    if (stopping_) return false;
    if (activity_.exchange(false)) deadline = last_activity_ms_.load() + timeout_ms_;
    std::int64_t left = deadline - clock.monotonic_ms();
    // For example, a last activity at 1000 with a 500 timeout gives a deadline of 1500, and
    // activity at 1200 moves it to 1700.
    if (left <= 0) return true;
    wake_.wait_for(lock, std::chrono::milliseconds(left));
  }
}

}  // namespace program_frame
