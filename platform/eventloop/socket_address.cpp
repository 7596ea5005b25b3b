/*
 * Keeps IPv4 and IPv6 socket addresses as raw bytes in a sockaddr_storage with their length, and
 * family() picks how those bytes are read. from is the one entry for raw addresses and accepts
 * only these two families; parse_numeric builds on it, and for_family widens IPv4 to IPv4-mapped
 * IPv6.
 */
#include "platform/eventloop/socket_address.h"

#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace platform::eventloop {

namespace {

const sockaddr_in& as_v4(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr_in&>(s); }
const sockaddr_in6& as_v6(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr_in6&>(s); }

}  // namespace

std::uint16_t SocketAddress::port() const {
  if (family() == AF_INET) return ntohs(as_v4(storage).sin_port);
  if (family() == AF_INET6) return ntohs(as_v6(storage).sin6_port);
  // Any other family has port 0.
  return 0;
}

std::string SocketAddress::text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  if (family() == AF_INET) {
    ::inet_ntop(AF_INET, &as_v4(storage).sin_addr, buffer, sizeof buffer);
  } else if (family() == AF_INET6) {
    const in6_addr& address = as_v6(storage).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
      ::inet_ntop(AF_INET, &address.s6_addr[12], buffer, sizeof buffer);
    } else {
      ::inet_ntop(AF_INET6, &address, buffer, sizeof buffer);
    }
  }
  // For any other family the buffer stays zeroed and the text is empty.
  return buffer;
}

std::optional<SocketAddress> SocketAddress::for_family(int wanted) const {
  if (family() == wanted) return *this;
  if (family() == AF_INET && wanted == AF_INET6) {
    SocketAddress mapped;
    auto& v6 = reinterpret_cast<sockaddr_in6&>(mapped.storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = as_v4(storage).sin_port;
    // mapped starts zeroed, so bytes 0 to 9 stay 0; with bytes 10 and 11 at 0xff this forms
    // ::ffff:a.b.c.d.
    v6.sin6_addr.s6_addr[10] = 0xff;
    v6.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(&v6.sin6_addr.s6_addr[12], &as_v4(storage).sin_addr, 4);
    mapped.length = sizeof(sockaddr_in6);
    return mapped;
  }
  return std::nullopt;  // an IPv6 address cannot travel on an IPv4 socket
}

std::optional<SocketAddress> SocketAddress::from(const sockaddr* address, socklen_t length) {
  // A longer length would overrun storage; a shorter one is copied as given, and the rest stays
  // zero.
  if (!address || length > sizeof(sockaddr_storage)) return std::nullopt;
  if (address->sa_family != AF_INET && address->sa_family != AF_INET6) return std::nullopt;
  SocketAddress out;
  std::memcpy(&out.storage, address, length);
  out.length = length;
  return out;
}

std::optional<SocketAddress> SocketAddress::parse_numeric(std::string_view host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string name(host);
  // With AI_NUMERICHOST, getaddrinfo does no lookup, so text that is not an address fails here.
  if (name.empty() || ::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return std::nullopt;
  }
  // Only the first result is taken.
  std::optional<SocketAddress> out = from(found->ai_addr, found->ai_addrlen);
  ::freeaddrinfo(found);
  return out;
}

}  // namespace platform::eventloop
