#pragma once
// A TCP socket that listens on a free port of the loopback address, for the peers that tests
// and benchmarks run: a free port never clashes with tests running in parallel.

#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::testing {

// The listening descriptor with its port in `port`, or -1. `flags` joins SOCK_STREAM, e.g.
// SOCK_NONBLOCK.
inline int listen_on_loopback(std::uint16_t& port, int backlog = 64, int flags = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace platform::testing
