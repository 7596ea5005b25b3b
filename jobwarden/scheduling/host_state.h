#pragma once
// Every state a host can be in, every way out of it, and what a session's end means in each.
// The scheduler tells a host what happened (HostEvent); next_host_state alone says where that
// leads, and an event that a state does not expect leaves it as it is.
//
//   Idle ──SessionStarted──▶ Sending ──Ended, Printed──▶ Idle
//                             │ AbortAsked, CancelAsked, GaveUp (again from each of them)
//                             ▼
//                 Aborting, Cancelling, GivingUp ──Ended──▶ Idle
//   Sending and the three stopping states ──Dropped (the program ends)──▶ Idle
//
// Printed and Stored (a printed job's entries are stored) move no state: the host counts the
// printed jobs whose entries are not yet stored, and holds the end of its next delivery while
// too many are (see CTmHost).
//
// While a session's end is awaited (Sending and the stopping states) the head binding is the
// one being sent: it stays first in the queue and is never taken off as a queued binding. The
// host holds its session only in these states and drops it when it leaves them.

#include <cstdint>

#include "jobwarden/session_contract/transfer_end.h"

namespace jobwarden {

enum class HostState {
  Idle,        // no session; one starts when the head binding is due
  Sending,     // a session sends the head binding (or an unknown protocol is being reported)
  Aborting,    // as Sending; the head's job asked to stop at once
  Cancelling,  // as Sending; the head's job asked to stop before its next step
  GivingUp,    // as Aborting; the host failed too often, so the job fails
};

enum class HostEvent {
  SessionStarted,  // a session began for the head binding
  AbortAsked,      // an abort of the head's job
  CancelAsked,     // a cancel of the head's job
  GaveUp,          // the host's failures reached their limit during the transfer
  Ended,           // the session's end arrived; the job did not print (or not here)
  Printed,         // the session's end arrived and the job printed
  Stored,          // the entries of one of the host's printed jobs are stored
  Dropped,         // the program ends: the session is dropped unfinished
};

HostState next_host_state(HostState state, HostEvent event);

// A session's end is awaited.
[[nodiscard]] constexpr bool is_sending(HostState state) {
  return state == HostState::Sending || state == HostState::Aborting || state == HostState::Cancelling ||
         state == HostState::GivingUp;
}
[[nodiscard]] constexpr bool is_aborting(HostState state) {
  return state == HostState::Aborting || state == HostState::GivingUp;
}

// What a session's end means in the state it arrives in: the abort or cancel that went as
// asked is Stopped (GaveUp when the host gave up); any other failure of a transfer that was
// asked to stop fails it for good; otherwise the session's own end stands.
TransferEnd settled_end(HostState state, TransferEnd end);
// The message the host reports at the end of its session, for the settled end.
std::uint16_t end_message(HostState state, const TransferEnd& settled);

}  // namespace jobwarden
