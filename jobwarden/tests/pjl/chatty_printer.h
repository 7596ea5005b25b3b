#pragma once
// A hostile direct-TCP printer for the tests: once it has the whole job it starts the job and
// then sends page reports without pause (new pages and one page over and over), for at most
// `flood_for` and `most_bytes`, then ends the job and waits for the client to hang up. It
// serves one connection.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "testing/loopback_peer.h"

namespace jobwarden::testing {

class ChattyPrinter {
 public:
  ChattyPrinter(std::chrono::milliseconds flood_for, std::uint64_t most_bytes);
  ~ChattyPrinter();
  std::uint16_t port() const { return listener_.port(); }
  std::uint64_t bytes_sent() const { return sent_; }
  bool flooding() const { return flooding_; }
  bool ended_job() const { return ended_; }

 private:
  void converse(int fd, const std::atomic<bool>& stop);

  std::chrono::milliseconds flood_for_;
  std::uint64_t most_bytes_;
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<bool> flooding_{false};
  std::atomic<bool> ended_{false};
  platform::testing::LoopbackPeer listener_;  // last: its thread stops before the rest goes
};

}  // namespace jobwarden::testing
