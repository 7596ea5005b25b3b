#pragma once
// What a session (and its connection) may ask of the scheduler that runs it, for its own host.
// A command that may end the session or call back into it (a back-off may give up and abort the
// session; cancelling its job cancels the session) is posted, as the session's own end is: it
// runs after the caller has returned, never inside the call that asked for it.

#include <cstdint>

#include "jobwarden/status/status_reporter.h"
#include "platform/eventloop/event_loop.h"

namespace jobwarden {

class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual StatusReporter& reporter() const = 0;
  virtual platform::eventloop::EventLoop& loop() const = 0;
  // Counts a failure of the host in the session with that serial: the host is suspended for a
  // while, and after too many failures it gives up that session's job. Posted.
  virtual void back_off(std::uint32_t session_serial) = 0;
  // No new session starts, on any host, before that time (seconds).
  virtual void hold_new_sessions(std::int64_t until) = 0;
  // Cancels the job on this host. Posted; a session that ends for the cancel posts this before
  // its end, so the host handles the cancel first.
  virtual void cancel_job(std::uint32_t job_id) = 0;
};

}  // namespace jobwarden
