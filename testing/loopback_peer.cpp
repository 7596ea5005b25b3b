/*
 * Runs a scripted peer. The constructor listens on a free loopback port and starts a thread that
 * runs serve, which accepts connections one at a time, hands each to the conversation and closes
 * it once that returns. stop_ is shared by the destructor, the accept wait and each conversation
 * through PeerConnection. The destructor sets it and joins, so both the thread and the
 * conversation have ended before the members are gone.
 */
#include "testing/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "testing/loopback_listener.h"

namespace platform::testing {

LoopbackPeer::LoopbackPeer(Conversation converse, LoopbackPeerOptions options)
    : converse_(std::move(converse)), options_(options) {
  listen_fd_ = listen_on_loopback(port_, options_.backlog);
  if (listen_fd_ < 0) std::abort();
  // Accepted connections take the listener's buffer size.
  if (options_.receive_buffer > 0)
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &options_.receive_buffer, sizeof options_.receive_buffer);
  // Started last, so every member serve reads is already set.
  thread_ = std::thread([this] { serve(); });
}

LoopbackPeer::~LoopbackPeer() {
  stop_ = true;
  thread_.join();
  ::close(listen_fd_);
}

void LoopbackPeer::serve() {
  // Ends at the connection limit or once stop_ is set.
  while ((options_.most_connections == 0 || connections_ < options_.most_connections) &&
         wait_readable(listen_fd_, stop_)) {
    sockaddr_in client{};
    socklen_t length = sizeof client;
    const int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&client), &length, SOCK_CLOEXEC);
    // A failed accept is skipped and the wait begins again.
    if (fd < 0) continue;
    ++connections_;
    converse_(PeerConnection{fd, ntohs(client.sin_port), stop_});
    ::close(fd);
  }
}

bool wait_readable(int fd, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms timeout means a set stop is noticed within about 50 ms.
    if (::poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

bool send_text(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

}  // namespace platform::testing
