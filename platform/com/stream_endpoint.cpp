/*
 * Unix stream sockets named in the user's runtime folder, admitting only peers of the same
 * effective user. listen_stream binds and listens, replacing a socket file that nobody serves;
 * accept_stream and connect_stream retry on EINTR and close any connection whose peer credentials
 * are unknown or belong to another user. write_all and read_some serve the blocking client side,
 * reporting a closed peer as connection_reset.
 */
#include "platform/com/stream_endpoint.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::com {
namespace {

using files::UniqueFd;

std::error_code last_error() { return {errno, std::system_category()}; }

uid_t peer_uid(int fd, bool& known) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  // The uid is returned either way, so callers must check known.
  known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
  return credentials.uid;
}

bool same_user(int fd) {
  bool known = false;
  uid_t uid = peer_uid(fd, known);
  // A peer whose credentials cannot be read is refused.
  return known && uid == ::geteuid();
}

// The connection when its peer is a process of this user; else closed, with permission_denied.
UniqueFd only_same_user(UniqueFd fd, std::error_code& ec) {
  if (same_user(fd.get())) return fd;
  ec = std::make_error_code(std::errc::permission_denied);
  return {};
}

bool address_of(const ipc::RuntimeFolder& folder, std::string_view name, sockaddr_un& address, socklen_t& length,
                std::error_code& ec) {
  if (folder.socket_address(name, address, length)) return true;
  // Any failure of socket_address is reported as filename_too_long.
  ec = std::make_error_code(std::errc::filename_too_long);
  return false;
}

// Connects a fresh socket; a listener that nobody serves any more refuses.
bool someone_listens(const sockaddr_un& address, socklen_t length) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A stale file left by an ended server refuses the connection; a live listener accepts it into
  // its backlog.
  return probe && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

}  // namespace

UniqueFd listen_stream(const ipc::RuntimeFolder& folder, std::string_view name, std::error_code& ec) {
  ec.clear();
  sockaddr_un address{};
  socklen_t length = 0;
  if (!address_of(folder, name, address, length, ec)) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    ec = last_error();
    return {};
  }
  auto bind_it = [&] { return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0; };
  bool bound = bind_it();
  // Only when the file exists and no one answers on it is it removed and bound again; a live
  // listener keeps the bind failing with EADDRINUSE.
  if (!bound && errno == EADDRINUSE && !someone_listens(address, length)) {
    unlink_stream(folder, name);
    bound = bind_it();
  }
  // SOMAXCONN lets as many clients queue before being accepted as the system allows.
  if (!bound || ::listen(fd.get(), SOMAXCONN) != 0) {
    ec = last_error();
    return {};
  }
  return fd;
}

void unlink_stream(const ipc::RuntimeFolder& folder, std::string_view name) {
  if (folder.fd() >= 0) (void)::unlinkat(folder.fd(), std::string(name).c_str(), 0);
}

UniqueFd accept_stream(int listener, std::error_code& ec) {
  ec.clear();
  UniqueFd fd;
  do {
    fd.reset(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  } while (!fd && errno == EINTR);
  if (!fd) {
    // No waiting client maps to resource_unavailable_try_again, which ends a round of
    // LocalServer's accept loop.
    ec = errno == EAGAIN || errno == EWOULDBLOCK ? std::make_error_code(std::errc::resource_unavailable_try_again)
                                                 : last_error();
    return {};
  }
  return only_same_user(std::move(fd), ec);
}

UniqueFd connect_stream(const ipc::RuntimeFolder& folder, std::string_view name, std::error_code& ec) {
  ec.clear();
  sockaddr_un address{};
  socklen_t length = 0;
  if (!address_of(folder, name, address, length, ec)) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    ec = last_error();
    return {};
  }
  int result;
  do {
    result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // A missing file and a refused connection both read as connection_refused, since neither has a
    // server behind it.
    ec = errno == ENOENT || errno == ECONNREFUSED ? std::make_error_code(std::errc::connection_refused) : last_error();
    return {};
  }
  return only_same_user(std::move(fd), ec);
}

std::error_code write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer fail with EPIPE instead of raising SIGPIPE; a partial send
    // loops over the rest.
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return errno == EPIPE ? std::make_error_code(std::errc::connection_reset) : last_error();
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

std::error_code read_some(int fd, std::span<char> buffer, std::size_t& got, std::chrono::milliseconds timeout) {
  got = 0;
  pollfd waiting{fd, POLLIN, 0};
  int ready;
  do {
    // A negative timeout becomes -1, poll's endless wait.
    ready = ::poll(&waiting, 1, timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return last_error();
  if (ready == 0) return std::make_error_code(std::errc::timed_out);
  ssize_t n;
  do {
    n = ::recv(fd, buffer.data(), buffer.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno == ECONNRESET ? std::make_error_code(std::errc::connection_reset) : last_error();
  // recv returning 0 means the peer closed; it is reported like a reset, so callers see one code.
  if (n == 0) return std::make_error_code(std::errc::connection_reset);
  got = static_cast<std::size_t>(n);
  return {};
}

}  // namespace platform::com
