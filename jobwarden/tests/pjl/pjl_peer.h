#pragma once
// A small direct-TCP printer for the tests: it keeps every byte each connection delivered,
// and talks PJL back as its script says.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "testing/loopback_peer.h"

namespace jobwarden::testing {

// Once the bytes received hold `after` (where "{name}" stands for the job's PJL name), send
// `send` (the same substitution), possibly in two writes; with `close`, then shut the
// printer's side down cleanly and read nothing more.
struct PeerReply {
  std::string after;
  std::string send;
  bool close = false;
  bool split = false;     // write the reply in two pieces with a pause between them
  std::size_t flood = 0;  // then this many more bytes of filler, with no form feed
};

struct PjlScript {
  bool echo = false;  // echo every "@PJL ECHO" line and answer "@PJL INFO VARIABLES"
  std::vector<PeerReply> replies = {};
  std::size_t hang_up_after = 0;  // hang up once this many bytes came (0: never)
  bool stay_open = false;         // keep the connection after the client's end of stream
};

class PjlPeer {
 public:
  explicit PjlPeer(PjlScript script = {});
  ~PjlPeer();
  std::uint16_t port() const { return listener_.port(); }
  // What each connection delivered, complete once the client closed it.
  std::vector<std::string> received() const;
  int connections() const { return listener_.connections(); }
  // How many connections delivered `whole` in full.
  int whole_jobs(const std::string& whole) const;
  // Sends `text` on the open connection now (the test speaks for the printer).
  void Say(const std::string& text);

 private:
  void take(int fd);
  void converse(int fd, const std::atomic<bool>& stop);

  PjlScript script_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  int current_fd_ = -1;                       // under mutex_
  platform::testing::LoopbackPeer listener_;  // last: its thread stops before the rest goes
};

}  // namespace jobwarden::testing
