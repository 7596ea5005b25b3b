/*
 * Drives one client connection on the event loop. start registers the socket and queues the
 * greeting; each readable event drains the socket into the frame reader, runs every whole call on
 * the object in order and queues the replies, which flush sends without blocking, asking for
 * writable events only while output remains. close can be called repeatedly and tells the owner
 * through a deferred handler, which the alive_ token silences once this object is destroyed.
 */
#include "platform/com/server_connection.h"

#include <cerrno>
#include <utility>

#include <sys/socket.h>

namespace platform::com {

using eventloop::kReadable;
using eventloop::kWritable;

ServerConnection::ServerConnection(eventloop::EventLoop& loop, files::UniqueFd fd, std::unique_ptr<Dispatch> object,
                                   ServerLocks& locks, ClosedHandler on_closed)
    : loop_(loop), fd_(std::move(fd)), object_(std::move(object)), locks_(locks), on_closed_(std::move(on_closed)) {
  // Only a connection with an object counts a lock, and the destructor unlocks only then.
  if (object_) locks_.lock();
}

ServerConnection::~ServerConnection() {
  *alive_ = false;
  if (watch_ != 0) loop_.remove_fd(watch_);
  // The object goes before the lock it holds: a server that ends on this unlock has no
  // object left running.
  bool held = object_ != nullptr;
  object_.reset();
  if (held) locks_.unlock();
}

void ServerConnection::start(HRESULT greeting) {
  std::weak_ptr<bool> token = alive_;
  std::error_code ec;
  watch_ = loop_.add_fd(
      fd_.get(), kReadable,
      [this, token](std::uint32_t events) {
        if (!token.expired()) on_events(events);
      },
      ec);
  if (ec) {
    close();
    return;
  }
  // Without an object the connection ends right after the greeting goes out; given S_OK as
  // greeting and no object, the client gets E_OUTOFMEMORY.
  close_after_flush_ = object_ == nullptr;
  queue(Reply{object_ ? S_OK : (failed(greeting) ? greeting : E_OUTOFMEMORY), {}});
  // queue may already have closed the connection when its send failed.
  if (state_ == State::Greeting) state_ = State::Serving;
}

void ServerConnection::on_events(std::uint32_t events) {
  if (state_ == State::Closed) return;
  // Pending output goes first; a failed send closes the connection, and then nothing more is read.
  if (events & kWritable) flush();
  if (state_ == State::Closed) return;
  if (events & (kReadable | eventloop::kHangup | eventloop::kError)) {
    bool open = receive();
    serve_waiting_calls();  // calls that came just before the close are still answered
    if (!open || reader_.broken()) close();
  }
}

bool ServerConnection::receive() {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::recv(fd_.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n > 0) {
      reader_.append(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (reader_.broken()) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // true only when the socket is drained; end of stream (0) or any other error means the peer is
    // gone.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void ServerConnection::serve_waiting_calls() {
  std::weak_ptr<bool> token = alive_;
  while (state_ == State::Serving && !close_after_flush_) {
    std::optional<std::string> body = reader_.next();
    if (!body) return;
    std::optional<Call> call = decode_call(*body);
    // A frame that does not decode as a call ends the connection.
    if (!call) {
      close();
      return;
    }
    Reply reply;
    reply.hr = object_->invoke(call->dispid, call->args, reply.values);
    // A method may run for long (a box waits for its user) and the server may be torn down
    // meanwhile.
    if (token.expired() || state_ == State::Closed) return;
    queue(reply);
  }
}

void ServerConnection::queue(const Reply& reply) {
  outgoing_ += encode(reply);
  flush();
}

void ServerConnection::flush() {
  while (!outgoing_.empty()) {
    ssize_t sent = ::send(fd_.get(), outgoing_.data(), outgoing_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // The socket buffer is full: the rest waits for a writable event.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent <= 0) {
      close();
      return;
    }
    outgoing_.erase(0, static_cast<std::size_t>(sent));
  }
  if (outgoing_.empty() && close_after_flush_) {
    close();
    return;
  }
  if (watch_ != 0) (void)loop_.set_fd_events(watch_, outgoing_.empty() ? kReadable : kReadable | kWritable);
}

void ServerConnection::close() {
  if (state_ == State::Closed) return;
  state_ = State::Closed;
  // Zeroing the watch keeps the destructor from removing it again.
  if (watch_ != 0) loop_.remove_fd(std::exchange(watch_, 0));
  fd_.reset();
  // The owner destroys this object; never inside its own callback.
  std::weak_ptr<bool> token = alive_;
  loop_.defer([this, token] {
    if (!token.expired() && on_closed_) on_closed_(this);
  });
}

}  // namespace platform::com
