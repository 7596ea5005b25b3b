#pragma once
// One client's connection to a local server, and the one object it holds. The object counts
// one lock of the server from its making until the connection ends, which is the client
// releasing it.
//
// States: Greeting (the greeting reply is going out), Serving (calls are read, run in order
// and answered), Closed. A malformed or oversized frame, a broken connection and the client
// closing all lead to Closed; then the owner is told, on a later round of the loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/server_locks.h"
#include "platform/com/wire_frame.h"
#include "platform/eventloop/event_loop.h"
#include "platform/files/unique_fd.h"

namespace platform::com {

class ServerConnection {
 public:
  using ClosedHandler = std::function<void(ServerConnection*)>;

  // `object` may be null when the factory failed: the client is told `greeting` and the
  // connection ends.
  ServerConnection(eventloop::EventLoop& loop, files::UniqueFd fd, std::unique_ptr<Dispatch> object, ServerLocks& locks,
                   ClosedHandler on_closed);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  void start(HRESULT greeting);
  [[nodiscard]] bool closed() const { return state_ == State::Closed; }

 private:
  enum class State { Greeting, Serving, Closed };

  void on_events(std::uint32_t events);
  [[nodiscard]] bool receive();  // false when the peer closed or the read failed
  void serve_waiting_calls();
  void queue(const Reply& reply);
  void flush();
  void close();

  eventloop::EventLoop& loop_;
  files::UniqueFd fd_;
  std::unique_ptr<Dispatch> object_;
  ServerLocks& locks_;
  ClosedHandler on_closed_;
  State state_ = State::Greeting;
  bool close_after_flush_ = false;
  eventloop::WatchId watch_ = 0;
  FrameReader reader_;
  std::string outgoing_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::com
