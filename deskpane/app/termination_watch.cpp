#include "deskpane/app/termination_watch.h"

#include <QApplication>

namespace deskpane {

std::unique_ptr<TerminationWatch> TerminationWatch::create(std::function<void()> on_request, std::error_code& ec) {
  auto pipe = platform::eventloop::TerminationPipe::catch_signals(ec);
  if (!pipe) return nullptr;
  return std::make_unique<TerminationWatch>(std::move(pipe), std::move(on_request));
}

TerminationWatch::TerminationWatch(std::unique_ptr<platform::eventloop::TerminationPipe> pipe,
                                   std::function<void()> on_request)
    : pipe_(std::move(pipe)), notifier_(pipe_->fd(), QSocketNotifier::Read), on_request_(std::move(on_request)) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
    if (pipe_->take().empty()) return;
    requested_ = true;
    if (on_request_) on_request_();
  });
}

// Every event loop is told to end first: a window that asks before it closes (the picker's
// cancel question) then gets no answer at once instead of waiting for a user who logged out.
void end_on_request() {
  QApplication::exit(0);
  QApplication::quit();
}

}  // namespace deskpane
