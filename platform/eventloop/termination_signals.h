#pragma once
// The termination request of a program without windows: SIGTERM and SIGINT become a
// notification on the thread's event loop instead of ending the process at once, so the
// program can stop its work in order.

#include <functional>
#include <memory>
#include <system_error>

#include "platform/eventloop/event_loop.h"
#include "platform/files/unique_fd.h"

namespace platform::eventloop {

class TerminationSignals {
 public:
  // Blocks the signals for the calling thread (threads started afterwards inherit that, so
  // call it before starting any) and watches them on `loop`; `on_request` runs on the loop
  // once per signal that arrives.
  static std::unique_ptr<TerminationSignals> watch(EventLoop& loop, std::function<void()> on_request,
                                                   std::error_code& ec);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  struct Key {
   private:
    Key() = default;
    friend class TerminationSignals;
  };
  TerminationSignals(Key, EventLoop& loop, files::UniqueFd fd) : loop_(loop), fd_(std::move(fd)) {}

 private:
  EventLoop& loop_;
  files::UniqueFd fd_;
  WatchId watch_ = 0;
};

}  // namespace platform::eventloop
