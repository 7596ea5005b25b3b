/*
 * Maps socket error codes to status message identifiers through a table lookup. It also chooses a
 * SocketErrorAction, first from explicit cases and then from numeric ranges of the codes.
 */
#include "jobwarden/connection/socket_error_messages.h"

#include <utility>

#include "common/status_messages.h"
#include "platform/eventloop/winsock_errors.h"

namespace jobwarden {

namespace ev = platform::eventloop;
namespace msg = pellanor::common::msg;

namespace {

// The lookup is linear and the first match wins; a code absent from this table has no message.
constexpr std::pair<int, std::uint16_t> kMessages[] = {
    {ev::WSAEINTR, msg::kInterruptedCall},
    {ev::WSAEACCES, msg::kPermissionDenied},
    {ev::WSAEFAULT, msg::kBadAddress},
    {ev::WSAEINVAL, msg::kInvalidArgument},
    {ev::WSAEMFILE, msg::kTooManyOpenFiles},
    {ev::WSAEWOULDBLOCK, msg::kWouldBlock},
    {ev::WSAEINPROGRESS, msg::kNowInProgress},
    {ev::WSAEALREADY, msg::kAlreadyInProgress},
    {ev::WSAENOTSOCK, msg::kNotASocket},
    {ev::WSAEDESTADDRREQ, msg::kDestinationAddressRequired},
    {ev::WSAEMSGSIZE, msg::kMessageTooLong},
    {ev::WSAEPROTOTYPE, msg::kWrongProtocolType},
    {ev::WSAENOPROTOOPT, msg::kBadProtocolOption},
    {ev::WSAEPROTONOSUPPORT, msg::kProtocolNotSupported},
    {ev::WSAESOCKTNOSUPPORT, msg::kSocketTypeNotSupported},
    {ev::WSAEOPNOTSUPP, msg::kOperationNotSupported},
    {ev::WSAEPFNOSUPPORT, msg::kProtocolFamilyNotSupported},
    {ev::WSAEAFNOSUPPORT, msg::kAddressFamilyNotSupported},
    {ev::WSAEADDRINUSE, msg::kAddressInUse},
    {ev::WSAEADDRNOTAVAIL, msg::kAddressNotAvailable},
    {ev::WSAENETDOWN, msg::kNetworkDown},
    {ev::WSAENETUNREACH, msg::kNetworkUnreachable},
    {ev::WSAENETRESET, msg::kNetworkReset},
    {ev::WSAECONNABORTED, msg::kConnectionAborted},
    {ev::WSAECONNRESET, msg::kConnectionReset},
    {ev::WSAENOBUFS, msg::kNoBufferSpace},
    {ev::WSAEISCONN, msg::kAlreadyConnected},
    {ev::WSAENOTCONN, msg::kNotConnected},
    {ev::WSAESHUTDOWN, msg::kSendAfterShutdown},
    {ev::WSAETIMEDOUT, msg::kConnectionTimedOut},
    {ev::WSAECONNREFUSED, msg::kConnectionRefused},
    {ev::WSAEHOSTDOWN, msg::kHostDown},
    {ev::WSAEHOSTUNREACH, msg::kNoRouteToHost},
    {ev::WSAEPROCLIM, msg::kTooManyProcesses},
    {ev::WSASYSNOTREADY, msg::kNetworkSubsystemUnavailable},
    {ev::WSAVERNOTSUPPORTED, msg::kSocketsVersionNotSupported},
    {ev::WSANOTINITIALISED, msg::kSocketsNotInitialised},
    {ev::WSAEDISCON, msg::kGracefulShutdown},
    {ev::WSAHOST_NOT_FOUND, msg::kHostNotFound},
    {ev::WSATRY_AGAIN, msg::kHostNotFoundTryAgain},
    {ev::WSANO_RECOVERY, msg::kNonRecoverableError},
    {ev::WSANO_DATA, msg::kNoDataRecord},
};

// Both ends are inclusive.
bool in_range(int code, int low, int high) { return code >= low && code <= high; }

}  // namespace

std::uint16_t SocketErrorMessage(int code) {
  for (const auto& [error, message] : kMessages) {
    if (error == code) return message;
  }
  // 0 stands for "no message"; callers pass it on as is.
  return 0;
}

SocketErrorAction socket_error_action_of(int code) {
  // The switch runs before the ranges, so a code listed here keeps its action even if a range
  // below would also include it.
  switch (code) {
    case ev::WSAECONNREFUSED: return SocketErrorAction::Refused;
    case ev::WSAEMFILE:
    case ev::WSAEADDRINUSE:
    case ev::WSAENOBUFS:
    case ev::WSAEPROCLIM: return SocketErrorAction::HoldSessions;
    case ev::WSAVERNOTSUPPORTED:
    case ev::WSANOTINITIALISED: return SocketErrorAction::Fatal;
    case ev::WSAEINTR:
    case ev::WSAEACCES:
    case ev::WSAEFAULT:
    case ev::WSAEINVAL:
    case ev::WSASYSNOTREADY:
    case ev::WSAEDISCON: return SocketErrorAction::HostBackoff;
    default: break;
  }
  // These ranges rely on the numeric order of the ev constants. A code between two ranges and
  // outside the switch, WSAEWOULDBLOCK for one, gets None.
  if (in_range(code, ev::WSAEINPROGRESS, ev::WSAEAFNOSUPPORT) ||
      in_range(code, ev::WSAEADDRNOTAVAIL, ev::WSAECONNRESET) || in_range(code, ev::WSAEISCONN, ev::WSAESHUTDOWN) ||
      code == ev::WSAETIMEDOUT || code == ev::WSAEHOSTDOWN || code == ev::WSAEHOSTUNREACH ||
      in_range(code, ev::WSAHOST_NOT_FOUND, ev::WSANO_DATA)) {
    return SocketErrorAction::HostBackoff;
  }
  // None: the connection takes no special action before it reports.
  return SocketErrorAction::None;
}

}  // namespace jobwarden
