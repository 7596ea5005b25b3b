#pragma once
// A hostile direct-TCP printer for the tests: once it has the whole job it starts the job and
// then sends page reports without pause (new pages and one page over and over), for at most
// `flood_for` and `most_bytes`, then ends the job and waits for the client to hang up. It
// serves one connection on a loopback port, on a thread of its own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace jobwarden::testing {

class ChattyPrinter {
 public:
  ChattyPrinter(std::chrono::milliseconds flood_for, std::uint64_t most_bytes);
  ~ChattyPrinter();
  std::uint16_t port() const { return port_; }
  std::uint64_t bytes_sent() const { return sent_; }
  bool flooding() const { return flooding_; }
  bool ended_job() const { return ended_; }

 private:
  void serve();
  void converse(int fd);

  std::chrono::milliseconds flood_for_;
  std::uint64_t most_bytes_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<bool> flooding_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace jobwarden::testing
