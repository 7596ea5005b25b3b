#pragma once
// A plain blocking TCP listener on a loopback address, the peer of the socket tests.

#include <cstdint>
#include <string>

#include "platform/files/unique_fd.h"

namespace platform::eventloop::testing {

class LoopbackServer {
 public:
  explicit LoopbackServer(const std::string& address = "127.0.0.1", int receive_buffer = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool ok() const { return static_cast<bool>(fd_); }
  std::uint16_t port() const { return port_; }
  // The next connection (waits up to timeout_ms); none when none came.
  files::UniqueFd accept_one(int timeout_ms = 5000);

 private:
  files::UniqueFd fd_;
  std::uint16_t port_ = 0;
};

// A port on which nothing listens (taken from the system and given back at once).
std::uint16_t unused_port();
// Closes fd with SO_LINGER 0, so the peer sees a reset.
void close_with_reset(files::UniqueFd fd);
// Writes all of text (blocking).
bool write_all(int fd, const std::string& text);
// Reads until the peer closes or `limit` bytes came.
std::string read_all(int fd, std::size_t limit);

}  // namespace platform::eventloop::testing
