/*
 * Holds the host's transition table and the meaning of a session's end. Each waiting state goes
 * through one shared table, so a second stop request moves even a stopping state. settled_end and
 * end_message read the current state, so the caller applies them before it advances the host past
 * that state.
 */
#include "jobwarden/scheduling/host_state.h"

#include "common/status_messages.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

// The ways out of every state in which a session's end is awaited.
HostState next_while_sending(HostState state, HostEvent event) {
  switch (event) {
    case HostEvent::AbortAsked: return HostState::Aborting;
    case HostEvent::CancelAsked: return HostState::Cancelling;
    case HostEvent::GaveUp: return HostState::GivingUp;
    case HostEvent::Ended:
    case HostEvent::Printed:
    case HostEvent::Dropped: return HostState::Idle;
    case HostEvent::SessionStarted:
    // A session already runs in these states, and Stored changes only the host's count, so neither
    // event moves the state.
    case HostEvent::Stored: break;
  }
  return state;
}

}  // namespace

HostState next_host_state(HostState state, HostEvent event) {
  switch (state) {
    case HostState::Idle: return event == HostEvent::SessionStarted ? HostState::Sending : state;
    case HostState::Sending:
    case HostState::Aborting:
    case HostState::Cancelling:
    case HostState::GivingUp: return next_while_sending(state, event);
  }
  // Reached only for a value outside the enum; the state is kept.
  return state;
}

TransferEnd settled_end(HostState state, TransferEnd end) {
  // A success, a failure in plain Sending and any end in Idle stand as they came; only a failure
  // in a stopping state is read again.
  if (!end.failed() || state == HostState::Sending || !is_sending(state)) return end;
  // Example: in Aborting, an end with kConnectionAborted went as asked and becomes Stopped; the
  // same message in Cancelling did not, so it becomes Fail.
  const bool as_asked = is_aborting(state) ? end.message == msg::kConnectionAborted
                                           : state == HostState::Cancelling && end.message == msg::kGracefullyShutDown;
  if (!as_asked) return {end.message, TransferEnd::Next::Fail};
  return {end.message, state == HostState::GivingUp ? TransferEnd::Next::GaveUp : TransferEnd::Next::Stopped};
}

std::uint16_t end_message(HostState state, const TransferEnd& settled) {
  const bool failed = settled.failed();
  if (is_aborting(state)) return failed ? msg::kAbortFailed : msg::kAbortRequested;
  if (state == HostState::Cancelling) return failed ? msg::kNotCanceled : msg::kCancelRequested;
  return failed ? msg::kSessionFailed : msg::kCompletedSuccessfully;
}

}  // namespace jobwarden
