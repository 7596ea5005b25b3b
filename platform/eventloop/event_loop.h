#pragma once
// The event loop of one thread: posted messages, readiness of descriptors (sockets, child
// processes, events) and one-shot timers. Each round does its work in this order:
//   1. every posted message that waits (WM_QUIT ends the loop with its wParam as exit code);
//   2. the notifications of descriptors that were ready, then deferred tasks;
//   3. the timers that are due, each only while no posted message waits (timers rank lowest).
// A loop and everything registered with it belong to the thread that runs it; other threads
// reach it only by posting messages to its source.

#include <cstdint>
#include <functional>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/eventloop/message_source.h"
#include "platform/eventloop/timer_queue.h"
#include "platform/files/unique_fd.h"

namespace platform::eventloop {

// What a watched descriptor waits for, and what happened to it.
enum FdEvent : std::uint32_t {
  kReadable = 1u << 0,
  kWritable = 1u << 1,
  kPeerClosed = 1u << 2,  // the peer shut its sending side (stream sockets)
  kHangup = 1u << 3,      // always reported, never asked for
  kError = 1u << 4,       // always reported, never asked for
};

using WatchId = std::uint64_t;
class NameResolver;

class EventLoop {
 public:
  using MessageHandler = std::function<void(const ipc::Message&)>;
  using FdCallback = std::function<void(std::uint32_t events)>;

  // Timers run on `clock` (the process's clock unless given); it must outlive the loop.
  static std::unique_ptr<EventLoop> create(std::error_code& ec);
  static std::unique_ptr<EventLoop> create(clock::Clock& clock, std::error_code& ec);
  struct Key {
   private:
    Key() = default;
    friend class EventLoop;
  };
  EventLoop(Key, files::UniqueFd epoll_fd, clock::Clock& clock);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // The source of posted messages (not owned; nullptr for none) and who handles them.
  [[nodiscard]] std::error_code set_message_source(MessageSource* source);
  void set_message_handler(MessageHandler handler);

  // Runs rounds until quit; returns the exit code. Returns at once when quit was asked before.
  int run();
  // One round, waiting at most max_wait_ms (0: not at all) for something to do; the wait also
  // ends when the next timer falls due on the loop's clock. For tests in virtual time: advance
  // the clock, then run_once(0).
  void run_once(std::int64_t max_wait_ms);
  // Ends run() with exit_code once the running callback returns; nothing else runs this round.
  void quit(int exit_code);
  [[nodiscard]] bool quit_requested() const { return quit_requested_; }
  int exit_code() const { return exit_code_; }

  // A one-shot timer, due `milliseconds` from now on the loop's clock (0 or less: next round).
  // Never 0 as identifier.
  TimerId set_timer(std::int64_t milliseconds, std::function<void()> callback);
  // A killed timer never fires, even when it is already due this round. False when the timer
  // already fired or was killed before.
  [[nodiscard]] bool kill_timer(TimerId id);

  // Watches fd for `events` (FdEvent bits; 0 keeps it registered but silent). The callback
  // gets the events that happened. Remove the watch before closing fd.
  WatchId add_fd(int fd, std::uint32_t events, FdCallback callback, std::error_code& ec);
  [[nodiscard]] std::error_code set_fd_events(WatchId id, std::uint32_t events);
  void remove_fd(WatchId id);

  // Runs `task` in the notification step of the next round (this thread only), for work that
  // must not run inside the caller, such as a notification that is due at once.
  void defer(std::function<void()> task);

  clock::Clock& clock() const { return clock_; }
  // Host name lookups on worker threads, completed on this loop; nullptr when no resolver
  // could be started (out of descriptors).
  NameResolver* resolver();

 private:
  struct Watch {
    int fd = -1;
    std::uint32_t events = 0;
    bool in_epoll = false;
    FdCallback callback;
  };
  struct Ready {
    WatchId id;
    std::uint32_t events;
  };

  int wait_timeout(std::int64_t max_wait_ms) const;
  void collect_ready(int timeout_ms);
  void deliver_messages();
  void deliver_fd_events();
  void run_deferred();
  void fire_due_timers();
  [[nodiscard]] bool message_waiting() const;
  std::error_code apply_events(Watch& watch, WatchId id, std::uint32_t events);

  files::UniqueFd epoll_fd_;  // closes last, after every watch and the resolver
  clock::Clock& clock_;
  MessageSource* source_ = nullptr;
  std::shared_ptr<const MessageHandler> handler_;
  TimerQueue timers_;
  std::unordered_map<WatchId, std::shared_ptr<Watch>> watches_;
  WatchId next_watch_ = 1;
  std::vector<Ready> ready_;
  std::vector<std::function<void()>> deferred_;
  bool quit_requested_ = false;
  int exit_code_ = 0;
  std::unique_ptr<NameResolver> resolver_;
};

}  // namespace platform::eventloop
