/*
 * Turns SIGTERM and SIGINT into readable records on a non-blocking signalfd that the event loop
 * watches. watch blocks both signals for the calling thread, opens the descriptor, builds the
 * object through the private Key and registers a read handler. That handler drains every queued
 * record and calls the callback once for each. The destructor removes the watch.
 */
#include "platform/eventloop/termination_signals.h"

#include <cerrno>
#include <csignal>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform::eventloop {

std::unique_ptr<TerminationSignals> TerminationSignals::watch(EventLoop& loop, std::function<void()> on_request,
                                                              std::error_code& ec) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Blocking comes first because only a blocked signal stays pending for the signalfd to read; an
  // unblocked one takes its default action and ends the process.
  if (int rc = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); rc != 0) {
    ec = std::error_code(rc, std::generic_category());
    return nullptr;
  }
  files::UniqueFd fd(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd) {
    ec = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  auto self = std::make_unique<TerminationSignals>(Key{}, loop, std::move(fd));
  const int raw = self->fd_.get();
  self->watch_ = loop.add_fd(
      raw, kReadable,
      [raw, on_request = std::move(on_request)](std::uint32_t) {
        signalfd_siginfo info;
        // The descriptor is non-blocking, so once the queue is empty read fails with EAGAIN and
        // the loop ends.
        while (::read(raw, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
          if (on_request) on_request();
      },
      ec);
  if (ec) return nullptr;
  return self;
}

TerminationSignals::~TerminationSignals() {
  if (watch_) loop_.remove_fd(watch_);
}

}  // namespace platform::eventloop
