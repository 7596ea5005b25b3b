/*
 * Blocking POSIX helpers that act as the other end in the socket tests. LoopbackServer binds a
 * zeroed address, so the system picks the port, reads the port back with getsockname and keeps the
 * listener only when every step succeeded. The free functions accept, write, read and reset with
 * plain blocking calls.
 */
#include "platform/eventloop/tests/loopback_server.h"

#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::eventloop::testing {

LoopbackServer::LoopbackServer(const std::string& address, int receive_buffer) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  // Any colon means an IPv6 literal; anything else is parsed as IPv4.
  int family = address.find(':') == std::string::npos ? AF_INET : AF_INET6;
  if (family == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &v4.sin_addr);
    length = sizeof v4;
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr);
    length = sizeof v6;
  }
  files::UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return;
  // Set on the listener before listen, so the accepted sockets start with this buffer size.
  if (receive_buffer > 0) ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd.get(), 64) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return;
  port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(storage).sin_port
                                  : reinterpret_cast<sockaddr_in6&>(storage).sin6_port);
  fd_ = std::move(fd);
}

LoopbackServer::~LoopbackServer() = default;

files::UniqueFd LoopbackServer::accept_one(int timeout_ms) {
  pollfd entry{fd_.get(), POLLIN, 0};
  // A timeout or a poll error both give an empty descriptor.
  if (::poll(&entry, 1, timeout_ms) <= 0) return {};
  return files::UniqueFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

std::uint16_t unused_port() {
  // The server is destroyed on return, so the port is given back at once.
  LoopbackServer server;
  return server.port();
}

void close_with_reset(files::UniqueFd fd) {
  // Linger on with a 0 timeout; the descriptor closes when the parameter is destroyed at the end
  // of the function, and that close sends a reset.
  linger option{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string read_all(int fd, std::size_t limit) {
  std::string out;
  char buffer[65536];
  while (out.size() < limit) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // End of stream (0) and errors both stop; the result can exceed limit by less than one buffer.
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace platform::eventloop::testing
