#pragma once
// The frame of the scripted peers that tests run: a listener on a free loopback port whose
// own thread takes connections one after another and hands each to a conversation, then
// closes it. The peer's script lives in the conversation; this keeps the socket, the thread
// and the count of connections.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace platform::testing {

// One accepted connection, and the flag that tells a conversation the peer is stopping.
struct PeerConnection {
  int fd;
  std::uint16_t client_port;
  const std::atomic<bool>& stop;
};

struct LoopbackPeerOptions {
  int receive_buffer = 0;    // the accepted sockets' receive buffer (0: the system's)
  int most_connections = 0;  // stop taking connections after this many (0: no limit)
  int backlog = 64;
};

class LoopbackPeer {
 public:
  using Conversation = std::function<void(const PeerConnection&)>;

  // Listens at once (aborts the test program if it cannot) and serves on its own thread. An
  // owner keeps this as its last member, so that the thread has stopped before the state its
  // conversation uses goes.
  explicit LoopbackPeer(Conversation converse, LoopbackPeerOptions options = {});
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void serve();

  Conversation converse_;
  LoopbackPeerOptions options_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Waits until fd has something to read; false once `stop` is set first.
bool wait_readable(int fd, const std::atomic<bool>& stop);
// Sends text as one write, never raising SIGPIPE; false unless all of it went.
bool send_text(int fd, const std::string& text);

}  // namespace platform::testing
