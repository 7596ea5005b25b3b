#pragma once
// A small LPD server for the tests, for what a real server will not do on demand: refuse a
// step, answer early, stay silent, leave steps unacknowledged, read the data file slowly,
// reset the connection in the middle of the data file, or close right before or right after
// its last acknowledgement. It keeps what each job delivered.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testing/loopback_peer.h"

namespace jobwarden::testing {

struct PeerScript {
  int refuse_step = 0;  // 1..5 in wire order: answer this step with `refusal`
  std::string refusal = std::string(1, '\x01');
  int silent_step = 0;                  // never answer this step; wait for the client to go
  bool early_answer_in_file = false;    // answer the second file's step before it has all arrived
  bool reset_in_data = false;           // reset the connection halfway through the data file
  bool close_after_last = false;        // close at once after the last acknowledgement
  bool close_before_last = false;       // take the second file whole, then close without answering
  int hang_ups_after_control_file = 0;  // the first connections take the control file and close unanswered
  int last_answer_delay_ms = 0;         // answer the second file this long after it came whole
  std::set<int> unanswered_steps = {};  // take these steps without answering them
  // answer these steps late: just before the next step's answer, and a moment apart from it
  std::set<int> late_steps = {};
  std::size_t read_rate = 0;  // bytes per second the data file is read at (0: at once)
  int slow_connections = 0;   // with a read rate: only the first connections read slowly (0: all)
  int receive_buffer = 0;     // the socket's receive buffer (0: the system's)
  // as a server that enforces the reserved source ports does: refuse a connection from any
  // port outside lowest..highest (0: take any)
  std::uint16_t lowest_client_port = 0, highest_client_port = 0;
};

struct ReceivedJob {
  std::string queue;
  std::string control_name, control;
  std::string data_name, data;
  std::vector<std::string> order;  // "cf" / "df" as they came
  std::uint16_t client_port = 0;
  bool complete = false;  // both files acknowledged
};

class LpdPeer {
 public:
  explicit LpdPeer(PeerScript script = {});
  ~LpdPeer();
  std::uint16_t port() const { return listener_.port(); }
  std::vector<ReceivedJob> jobs() const;
  int connections() const { return listener_.connections(); }
  int completed() const { return completed_; }          // jobs whose both files were acknowledged
  int whole_data_files() const { return whole_data_; }  // data files received in full

 private:
  void converse(int fd, std::uint16_t client_port, const std::atomic<bool>& stop);

  PeerScript script_;
  std::atomic<int> conversations_{0};
  std::atomic<int> completed_{0};
  std::atomic<int> whole_data_{0};
  mutable std::mutex mutex_;
  std::vector<ReceivedJob> jobs_;
  platform::testing::LoopbackPeer listener_;  // last: its thread stops before the rest goes
};

}  // namespace jobwarden::testing
