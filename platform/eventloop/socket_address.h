#pragma once
// An IPv4 or IPv6 socket address as the resolver gives it and connect takes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

namespace platform::eventloop {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  std::uint16_t port() const;
  // Numeric text: dotted for IPv4, also for an IPv4 address carried in IPv6.
  std::string text() const;
  // The same address for a socket of `family`: IPv4 becomes IPv4-mapped IPv6 for AF_INET6.
  [[nodiscard]] std::optional<SocketAddress> for_family(int family) const;

  [[nodiscard]] static std::optional<SocketAddress> from(const sockaddr* address, socklen_t length);
  // The address of numeric text (dotted IPv4 or IPv6) and port, without any lookup.
  [[nodiscard]] static std::optional<SocketAddress> parse_numeric(std::string_view host, std::uint16_t port);
};

}  // namespace platform::eventloop
