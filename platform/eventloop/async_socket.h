#pragma once
// An asynchronous TCP client socket (IPv4 and IPv6) whose notifications come through the
// thread's event loop, with these rules:
//   - on_connect comes exactly once after a connect that was under way, with 0 or the error;
//   - on_send comes right after a successful connect, and again only after a send was refused
//     with WSAEWOULDBLOCK, once the socket can take data again;
//   - on_receive comes when data waits, and not again until receive() was called; after a
//     receive, more waiting data brings another on_receive;
//   - on_close comes once the peer closed (error 0) or the connection broke (WSAECONNRESET,
//     WSAETIMEDOUT, ...), and only after every byte that arrived before it was announced by
//     an on_receive (announced bytes that were not read yet can still be read in on_close).
// Errors are socket codes (see winsock_errors.h). Sending never raises SIGPIPE. Handlers may
// close or destroy the socket. The loop must outlive its sockets.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/name_resolver.h"
#include "platform/eventloop/socket_address.h"
#include "platform/files/unique_fd.h"

namespace platform::eventloop {

class AsyncSocket {
 public:
  enum class Direction { Receive, Send, Both };

  explicit AsyncSocket(EventLoop& loop);
  virtual ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Makes the socket, bound to local_port on every address when it is not 0 (a port in
  // TIME_WAIT may be bound again). 0, or WSAEADDRINUSE, WSAEACCES (a reserved port without
  // the right), WSAEMFILE, ...
  int create(std::uint16_t local_port = 0);
  // Connects to host (a name, dotted IPv4 or IPv6 text) and port. Names are looked up off the
  // loop's thread; every address of the name is tried in turn. WSAEWOULDBLOCK: under way, and
  // on_connect follows exactly once with the outcome (WSAECONNREFUSED, WSAHOST_NOT_FOUND when
  // the name has no address, ...), also when the attempt failed at once. Any other code says
  // the call itself was wrong (WSAENOTSOCK, WSAEALREADY, WSAEISCONN, ...); no on_connect.
  int connect(std::string_view host, std::uint16_t port);
  // Bytes accepted (maybe fewer than offered) or SOCKET_ERROR, see last_error().
  int send(const void* data, std::size_t length);
  // Sends up to `length` bytes of the open file `file_fd` from `offset` straight from the page
  // cache (no copy through user memory) and moves `offset` past them. Bytes accepted (0 when
  // the file ends at `offset`) or SOCKET_ERROR, as send().
  int send_file(int file_fd, std::uint64_t& offset, std::size_t length);
  // Bytes read, 0 once the peer closed and everything was read, or SOCKET_ERROR.
  int receive(void* buffer, std::size_t capacity);
  // 0 or SOCKET_ERROR.
  int shutdown(Direction direction);
  // No notification comes after close(). Safe to call twice.
  void close();

  [[nodiscard]] bool set_no_delay(bool on);
  // While on, closing the socket resets the connection instead of ending it in order, also
  // when the process ends without closing it: bytes written and not yet sent are dropped, and
  // the peer sees a reset rather than an end of stream. Kept for every socket a connect opens.
  [[nodiscard]] bool set_reset_on_close(bool on);
  bool set_send_buffer_size(int bytes);
  // Bytes written that the peer has not acknowledged yet (unsent ones included, and the end
  // of stream once the send side is shut); nothing when it cannot be told. A peer that reads,
  // however slowly, makes this shrink.
  [[nodiscard]] std::optional<std::size_t> unacknowledged_bytes() const;
  // The connected peer's numeric address (dotted for IPv4); nothing (and last_error()) when
  // not connected.
  [[nodiscard]] std::optional<std::string> peer_address();
  std::optional<std::uint16_t> peer_port();
  [[nodiscard]] std::optional<std::uint16_t> local_port();

  [[nodiscard]] bool is_open() const { return static_cast<bool>(fd_); }
  bool is_connected() const { return state_ == State::Connected; }
  // The code of the last call that failed.
  int last_error() const { return last_error_; }

 protected:
  virtual void on_connect(int error);
  virtual void on_send(int error);
  virtual void on_receive(int error);
  virtual void on_close(int error);

 private:
  // Resolving: waiting for the name's addresses, or for a failure that is reported next round.
  enum class State { Closed, Created, Resolving, Connecting, Connected, Failed };

  int open_socket();
  int start_attempt();
  void on_resolved(int error, std::vector<SocketAddress> addresses);
  void on_ready(std::uint32_t events);
  void connect_ready(std::uint32_t events);
  void connected_ready(std::uint32_t events);
  void connect_failed(int error);
  void note_broken(int error);
  std::size_t bytes_waiting() const;
  [[nodiscard]] bool peek_end_of_stream();
  void update_interest();
  // The result of a send call: its count, or SOCKET_ERROR with the error kept (and the
  // socket watched for room again when it would block).
  int sent_or_error(ssize_t sent);
  int fail(int code);          // keeps and returns the code
  int socket_error(int code);  // keeps the code, returns SOCKET_ERROR
  [[nodiscard]] std::optional<SocketAddress> end_address(bool peer);
  bool set_option(int level, int name, int value);
  // Runs a handler; false when the handler closed, reopened or destroyed this socket.
  template <typename Handler>
  [[nodiscard]] bool deliver(Handler&& handler);

  EventLoop& loop_;
  files::UniqueFd fd_;
  int family_ = 0;
  std::uint16_t bound_port_ = 0;
  State state_ = State::Closed;
  WatchId watch_ = 0;
  NameResolver::LookupId lookup_ = 0;
  std::vector<SocketAddress> candidates_;
  std::size_t next_candidate_ = 0;
  int attempts_ = 0;
  bool read_armed_ = false;    // an on_receive may be delivered
  bool write_wanted_ = false;  // a send hit WSAEWOULDBLOCK
  bool peer_closed_ = false;   // end of stream or broken connection seen
  bool close_delivered_ = false;
  bool send_shut_ = false;
  bool reset_on_close_ = false;
  int close_error_ = 0;
  int last_error_ = 0;
  std::uint64_t generation_ = 0;  // changes whenever the socket is closed
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::eventloop
