#include "jobwarden/connection/socket_error_messages.h"

#include <utility>

#include "platform/eventloop/winsock_errors.h"

namespace jobwarden {

namespace ev = platform::eventloop;

namespace {

constexpr std::pair<int, std::uint16_t> kMessages[] = {
    {ev::WSAEINTR, 313},           {ev::WSAEACCES, 300},         {ev::WSAEFAULT, 309},
    {ev::WSAEINVAL, 314},          {ev::WSAEMFILE, 316},         {ev::WSAEWOULDBLOCK, 333},
    {ev::WSAEINPROGRESS, 312},     {ev::WSAEALREADY, 304},       {ev::WSAENOTSOCK, 324},
    {ev::WSAEDESTADDRREQ, 308},    {ev::WSAEMSGSIZE, 317},       {ev::WSAEPROTOTYPE, 329},
    {ev::WSAENOPROTOOPT, 322},     {ev::WSAEPROTONOSUPPORT, 328}, {ev::WSAESOCKTNOSUPPORT, 331},
    {ev::WSAEOPNOTSUPP, 325},      {ev::WSAEPFNOSUPPORT, 326},   {ev::WSAEAFNOSUPPORT, 303},
    {ev::WSAEADDRINUSE, 301},      {ev::WSAEADDRNOTAVAIL, 302},  {ev::WSAENETDOWN, 318},
    {ev::WSAENETUNREACH, 320},     {ev::WSAENETRESET, 319},      {ev::WSAECONNABORTED, 305},
    {ev::WSAECONNRESET, 307},      {ev::WSAENOBUFS, 321},        {ev::WSAEISCONN, 315},
    {ev::WSAENOTCONN, 323},        {ev::WSAESHUTDOWN, 330},      {ev::WSAETIMEDOUT, 332},
    {ev::WSAECONNREFUSED, 306},    {ev::WSAEHOSTDOWN, 310},      {ev::WSAEHOSTUNREACH, 311},
    {ev::WSAEPROCLIM, 327},        {ev::WSASYSNOTREADY, 347},    {ev::WSAVERNOTSUPPORTED, 349},
    {ev::WSANOTINITIALISED, 342},  {ev::WSAEDISCON, 350},        {ev::WSAHOST_NOT_FOUND, 334},
    {ev::WSATRY_AGAIN, 348},       {ev::WSANO_RECOVERY, 344},    {ev::WSANO_DATA, 343},
};

bool InRange(int code, int low, int high) { return code >= low && code <= high; }

}  // namespace

std::uint16_t SocketErrorMessage(int code) {
  for (const auto& [error, message] : kMessages) {
    if (error == code) return message;
  }
  return 0;
}

SocketErrorAction SocketErrorActionOf(int code) {
  switch (code) {
    case ev::WSAECONNREFUSED:
      return SocketErrorAction::Refused;
    case ev::WSAEMFILE:
    case ev::WSAEADDRINUSE:
    case ev::WSAENOBUFS:
    case ev::WSAEPROCLIM:
      return SocketErrorAction::HoldSessions;
    case ev::WSAVERNOTSUPPORTED:
    case ev::WSANOTINITIALISED:
      return SocketErrorAction::Fatal;
    case ev::WSAEINTR:
    case ev::WSAEACCES:
    case ev::WSAEFAULT:
    case ev::WSAEINVAL:
    case ev::WSASYSNOTREADY:
    case ev::WSAEDISCON:
      return SocketErrorAction::HostBackoff;
    default:
      break;
  }
  if (InRange(code, ev::WSAEINPROGRESS, ev::WSAEAFNOSUPPORT) || InRange(code, ev::WSAEADDRNOTAVAIL, ev::WSAECONNRESET) ||
      InRange(code, ev::WSAEISCONN, ev::WSAESHUTDOWN) || code == ev::WSAETIMEDOUT || code == ev::WSAEHOSTDOWN ||
      code == ev::WSAEHOSTUNREACH || InRange(code, ev::WSAHOST_NOT_FOUND, ev::WSANO_DATA)) {
    return SocketErrorAction::HostBackoff;
  }
  return SocketErrorAction::None;
}

}  // namespace jobwarden
