#pragma once
// SIGTERM (as at logout), SIGINT and SIGHUP inside Qt's event loop: each arrives as a call of
// the handler on the GUI thread, never inside the signal handler, so the program can end the
// way its Exit menu item ends it.

#include <functional>
#include <memory>
#include <system_error>

#include <QSocketNotifier>

#include "platform/eventloop/termination_pipe.h"

namespace deskpane {

class TerminationWatch {
 public:
  // Watches from the calling thread, which must run the Qt event loop; `on_request` runs once
  // for each batch of signals that arrived.
  static std::unique_ptr<TerminationWatch> create(std::function<void()> on_request, std::error_code& ec);

  explicit TerminationWatch(std::unique_ptr<platform::eventloop::TerminationPipe> pipe,
                            std::function<void()> on_request);

  // A signal arrived. One that ends a modal box before the main loop runs (a box of the start)
  // must keep the main loop from starting: Qt forgets an end asked for before it.
  [[nodiscard]] bool requested() const { return requested_; }

 private:
  std::unique_ptr<platform::eventloop::TerminationPipe> pipe_;
  QSocketNotifier notifier_;
  std::function<void()> on_request_;
  bool requested_ = false;
};

// Ends the program as its Exit menu item does: the windows close (storing their settings) and
// the event loop ends. A window that refuses to close, or a modal box waiting for an answer,
// does not keep it running: every event loop ends, as the system asked, and a box that a
// closing window opens (a question) ends unanswered at once.
void end_on_request();

}  // namespace deskpane
