#pragma once
// The status message of a socket error, and what a connection does about it before it reports.

#include <cstdint>

namespace jobwarden {

// The message identifier of a socket error code; 0 for a code without one.
std::uint16_t SocketErrorMessage(int code);

enum class SocketErrorAction {
  None,
  HostBackoff,   // the host is suspended for a while
  Refused,       // the binding waits its refusal delay, then the host backs off
  HoldSessions,  // out of ports, descriptors or buffers: no new session for a while
  Fatal,         // the socket layer itself is unusable
};

SocketErrorAction socket_error_action_of(int code);

}  // namespace jobwarden
