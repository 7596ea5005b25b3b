/*
 * Implements a non-blocking TCP client on the event loop and reports every outcome as a socket
 * error code. create opens an IPv6 socket that also carries IPv4, or else an IPv4 one, optionally
 * binds it, and registers on_ready with the loop. connect either starts on a numeric address or
 * asks the loop's resolver; start_attempt then walks the candidate addresses and reopens the
 * socket on the same port for each retry. on_ready dispatches by state to connect_ready or
 * connected_ready, which run the virtual handlers through deliver, so a handler that closes or
 * destroys the socket stops all further work. After each change, update_interest recomputes the
 * watched events from the state and flags.
 */
#include "platform/eventloop/async_socket.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/eventloop/winsock_errors.h"

namespace platform::eventloop {

namespace {

// SO_ERROR reads the socket's pending error and clears it. If getsockopt itself fails, its own
// errno is returned instead.
int socket_error_of(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// One call hands the kernel at most this much, so that the loop serves its other sockets
// between the calls of a large file.
constexpr std::size_t kMaxSendFileChunk = std::size_t{1} << 24;

// sendfile has no MSG_NOSIGNAL: SIGPIPE is held on this thread during the call, and the one
// a peer that closed raised is taken before anybody sees it (the caller gets EPIPE).
ssize_t sendfile_without_pipe_signal(int socket, int file, off_t* offset, std::size_t length) {
  sigset_t pipe, previous, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // A SIGPIPE that was already pending before the call did not come from this send, so it is noted
  // and left alone.
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  // `previous` holds the thread's mask as it was, so it is restored exactly, also when SIGPIPE was
  // blocked already.
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const ssize_t sent = ::sendfile(socket, file, offset, length);
  const int error = errno;
  if (sent < 0 && error == EPIPE && !was_pending) {
    const timespec none{0, 0};
    // With a zero timeout, sigtimedwait takes the pending SIGPIPE, if there is one, without
    // waiting.
    sigtimedwait(&pipe, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // The signal calls may change errno, so the sendfile error is put back for sent_or_error.
  errno = error;
  return sent;
}

bool set_int_option(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// A zero linger: close() drops what is not sent and resets the connection.
bool set_zero_linger(int fd, bool on) {
  // With on false the option is switched off, so close goes back to an orderly end.
  const linger value{on ? 1 : 0, 0};
  return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
}

}  // namespace

AsyncSocket::AsyncSocket(EventLoop& loop) : loop_(loop) {}

// The shared flag is cleared before close: a deliver still on the stack holds its own share of the
// flag, and deferred connect failures hold a weak one, so both learn that the object is gone.
AsyncSocket::~AsyncSocket() {
  *alive_ = false;
  close();
}

void AsyncSocket::on_connect(int) {}
void AsyncSocket::on_send(int) {}
void AsyncSocket::on_receive(int) {}
void AsyncSocket::on_close(int) {}

int AsyncSocket::fail(int code) {
  last_error_ = code;
  return code;
}

int AsyncSocket::socket_error(int code) {
  last_error_ = code;
  return SOCKET_ERROR;
}

template <typename Handler>
bool AsyncSocket::deliver(Handler&& handler) {
  std::shared_ptr<bool> alive = alive_;
  std::uint64_t generation = generation_;
  handler();
  return *alive && generation == generation_;
}

int AsyncSocket::create(std::uint16_t local_port) {
  // A socket that is already open cannot be created again.
  if (fd_) return fail(WSAEINVAL);
  // The port is kept because start_attempt reopens the socket on the same port for each further
  // address.
  bound_port_ = local_port;
  attempts_ = 0;
  int code = open_socket();
  if (code != 0) return fail(code);
  state_ = State::Created;
  return 0;
}

// One socket for both families where the system allows it: IPv6 that also carries IPv4.
int AsyncSocket::open_socket() {
  files::UniqueFd fd(::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  int family = AF_INET6;
  // If IPV6_V6ONLY cannot be cleared, the IPv6 socket is dropped and an IPv4 one is used, so
  // family_ matches what the socket can reach.
  if (fd && !set_int_option(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, 0)) fd.reset();
  if (!fd) {
    fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    family = AF_INET;
  }
  if (!fd) return wsa_error_from_errno(errno);
  // The linger setting is applied again to every socket opened, so set_reset_on_close also holds
  // for reopened ones.
  if (reset_on_close_ && !set_zero_linger(fd.get(), true)) return wsa_error_from_errno(errno);
  if (bound_port_ != 0) {
    sockaddr_storage any{};
    socklen_t length = 0;
    if (family == AF_INET6) {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(any);
      v6.sin6_family = AF_INET6;
      v6.sin6_port = htons(bound_port_);
      v6.sin6_addr = in6addr_any;
      length = sizeof v6;
    } else {
      auto& v4 = reinterpret_cast<sockaddr_in&>(any);
      v4.sin_family = AF_INET;
      v4.sin_port = htons(bound_port_);
      v4.sin_addr.s_addr = htonl(INADDR_ANY);
      length = sizeof v4;
    }
    // SO_REUSEADDR has to be set before bind to take effect.
    if (!set_int_option(fd.get(), SOL_SOCKET, SO_REUSEADDR, 1) ||
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&any), length) != 0)
      return wsa_error_from_errno(errno);
  }
  std::error_code ec;
  // The watch starts with no events, so it stays out of the epoll set until a connect makes
  // update_interest ask for writability.
  WatchId watch = loop_.add_fd(
      fd.get(), 0, [this](std::uint32_t events) { on_ready(events); }, ec);
  if (ec) return wsa_error_from_errno(ec.value());
  // Members are set only after every step succeeded; an early return lets the local descriptor
  // close itself.
  fd_ = std::move(fd);
  family_ = family;
  watch_ = watch;
  return 0;
}

int AsyncSocket::connect(std::string_view host, std::uint16_t port) {
  if (!fd_) return fail(WSAENOTSOCK);
  switch (state_) {
    case State::Created: break;
    case State::Resolving:
    case State::Connecting: return fail(WSAEALREADY);
    case State::Connected: return fail(WSAEISCONN);
    default: return fail(WSAEINVAL);
  }
  // A numeric host needs no lookup and is tried at once.
  if (auto numeric = SocketAddress::parse_numeric(host, port)) {
    candidates_ = {*numeric};
    next_candidate_ = 0;
    int code = start_attempt();
    // Any code other than WSAEWOULDBLOCK means every candidate failed at once.
    if (code != WSAEWOULDBLOCK) {
      // A connect that failed at once is reported like any other: by on_connect, later.
      state_ = State::Resolving;
      // The weak pointer and the generation make the task do nothing if the socket was destroyed
      // or closed in the meantime.
      loop_.defer([this, alive = std::weak_ptr<bool>(alive_), generation = generation_, code] {
        if (auto still = alive.lock(); still && *still && generation == generation_) connect_failed(code);
      });
    }
    // Both branches return WSAEWOULDBLOCK, so the caller always waits for on_connect.
    return fail(WSAEWOULDBLOCK);
  }
  NameResolver* resolver = loop_.resolver();
  // This failure comes before any state change, so no on_connect follows it.
  if (!resolver) return fail(WSAENOBUFS);
  state_ = State::Resolving;
  // A name with a NUL in it would be looked up cut short; it names no host.
  std::string name = host.find('\0') == std::string_view::npos ? std::string(host) : std::string();
  // lookup_ is kept so that close() can cancel the lookup before its callback could reach this
  // object.
  lookup_ = resolver->resolve(name, port, [this](int error, std::vector<SocketAddress> addresses) {
    on_resolved(error, std::move(addresses));
  });
  return fail(WSAEWOULDBLOCK);
}

void AsyncSocket::on_resolved(int error, std::vector<SocketAddress> addresses) {
  // The lookup is over, so close() has nothing left to cancel.
  lookup_ = 0;
  if (error != 0) return connect_failed(error);
  candidates_ = std::move(addresses);
  next_candidate_ = 0;
  int code = start_attempt();
  if (code != WSAEWOULDBLOCK) connect_failed(code);
}

// Starts the connect to the next address that this socket can reach; a socket that already
// tried one address is replaced by a fresh one on the same local port.
int AsyncSocket::start_attempt() {
  // With no candidates the result is WSAEHOSTUNREACH. Otherwise it is the code of the last
  // candidate tried; for example, an unusable address followed by a refused one ends with the
  // refusal's code.
  int code = WSAEHOSTUNREACH;
  while (next_candidate_ < candidates_.size()) {
    // A candidate for which for_family gives nothing is skipped, and WSAEAFNOSUPPORT becomes the
    // code so far.
    std::optional<SocketAddress> address = candidates_[next_candidate_++].for_family(family_);
    if (!address) {
      code = WSAEAFNOSUPPORT;
      continue;
    }
    // The first attempt uses the socket from create. Each later attempt first replaces it with a
    // fresh socket bound to the same port.
    if (attempts_++ > 0) {
      // The watch goes before the descriptor closes, so the epoll set never holds a closed
      // descriptor.
      loop_.remove_fd(watch_);
      fd_.reset();
      watch_ = 0;
      code = open_socket();
      if (code != 0) return code;
    }
    // EINTR: the connect goes on in the background, exactly as EINPROGRESS.
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address->storage), address->length) == 0 ||
        errno == EINPROGRESS || errno == EINTR) {
      state_ = State::Connecting;
      update_interest();
      return WSAEWOULDBLOCK;
    }
    code = wsa_error_from_errno(errno);
  }
  return code;
}

void AsyncSocket::connect_failed(int error) {
  // In Failed, update_interest asks for no events, so the watch leaves the epoll set.
  state_ = State::Failed;
  update_interest();
  last_error_ = error;
  (void)deliver([&] { on_connect(error); });  // nothing follows that needs the socket
}

void AsyncSocket::on_ready(std::uint32_t events) {
  // Events in any other state (Created, Resolving, Failed) are ignored.
  if (state_ == State::Connecting) {
    connect_ready(events);
  } else if (state_ == State::Connected) {
    connected_ready(events);
  }
}

void AsyncSocket::connect_ready(std::uint32_t events) {
  int error = socket_error_of(fd_.get());
  // With no error and no writability, the connect is still under way.
  if (error == 0 && !(events & kWritable)) return;
  if (error != 0) {
    int code = wsa_error_from_errno(error);
    // A failed address moves on to the next candidate. For addresses A and B where A refuses, B is
    // tried and on_connect waits for its outcome.
    if (next_candidate_ < candidates_.size()) {
      int next = start_attempt();
      if (next == WSAEWOULDBLOCK) return;
      // An address of a family this socket cannot use was not reached: keep the real failure.
      if (next != WSAEAFNOSUPPORT) code = next;
    }
    return connect_failed(code);
  }
  state_ = State::Connected;
  // Armed here, so the first data that arrives brings an on_receive.
  read_armed_ = true;
  update_interest();
  if (!deliver([&] { on_connect(0); })) return;
  // on_send follows only when the on_connect handler left the socket connected and no close was
  // delivered.
  if (state_ == State::Connected && !close_delivered_) (void)deliver([&] { on_send(0); });
}

void AsyncSocket::connected_ready(std::uint32_t events) {
  if (events & kError) {
    // The error is read before anything else and kept for on_close, since SO_ERROR clears it.
    if (int error = socket_error_of(fd_.get()); error != 0) note_broken(wsa_error_from_errno(error));
  }
  if (events & (kHangup | kPeerClosed)) peer_closed_ = true;
  // `broken` also covers an error found earlier by a send, a receive or a peek.
  bool broken = (events & (kError | kHangup)) || close_error_ != 0;

  // write_wanted_ is cleared before the handler runs, so a send inside it that blocks again
  // re-arms writability.
  if ((events & kWritable) && write_wanted_ && !broken) {
    write_wanted_ = false;
    update_interest();
    if (!deliver([&] { on_send(0); })) return;
  }
  // After on_close nothing more is announced; only a pending write interest may still be kept.
  if (close_delivered_) {
    if (broken) write_wanted_ = false;  // nothing more will ever be writable
    return update_interest();
  }

  std::size_t waiting = bytes_waiting();
  // Readable with no bytes waiting is either end of stream or an error, and the peek tells which.
  if (waiting == 0 && (events & kReadable) && !peer_closed_) peer_closed_ = peek_end_of_stream();
  if (waiting > 0 && read_armed_) {
    read_armed_ = false;
    update_interest();
    if (!deliver([&] { on_receive(0); })) return;
    // Counted again, since the handler may have read some of the bytes.
    waiting = bytes_waiting();
  }
  // Data before close: the close waits while bytes that nobody was told of remain.
  if (peer_closed_ && !close_delivered_ && (waiting == 0 || !read_armed_)) {
    close_delivered_ = true;
    // A broken connection will take no more data, so write interest is dropped.
    if (close_error_ != 0) write_wanted_ = false;
    update_interest();
    int error = close_error_;
    (void)deliver([&] { on_close(error); });
    return;
  }
  update_interest();
}

void AsyncSocket::note_broken(int error) {
  // Only the first error is kept, and none once on_close went out, so on_close reports the cause
  // that came first.
  peer_closed_ = true;
  if (close_error_ == 0 && !close_delivered_) close_error_ = error;
}

std::size_t AsyncSocket::bytes_waiting() const {
  int count = 0;
  // A failing ioctl counts as nothing waiting.
  if (::ioctl(fd_.get(), FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<std::size_t>(count);
}

// True when a readable socket with no bytes waiting is at its end; an error found on the way is
// kept for on_close, since reading it consumes it.
bool AsyncSocket::peek_end_of_stream() {
  char byte = 0;
  // Peeking one byte leaves any data in place: 0 means an orderly end, and EAGAIN means the
  // readiness was not real.
  ssize_t result = ::recv(fd_.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (result == 0) return true;
  if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    note_broken(wsa_error_from_errno(errno));
    return true;
  }
  return false;
}

void AsyncSocket::update_interest() {
  // Without a watch (closed, or between two attempts) there is nothing to update.
  if (!watch_) return;
  std::uint32_t events = 0;
  if (state_ == State::Connecting) {
    events = kWritable;
  } else if (state_ == State::Connected) {
    // The loop is level-triggered. Readability is asked for only while an on_receive may come, so
    // the same unread data does not wake it round after round.
    if (!close_delivered_) events |= kPeerClosed;
    if (!close_delivered_ && read_armed_) events |= kReadable;
    if (write_wanted_) events |= kWritable;
  }
  (void)loop_.set_fd_events(watch_, events);  // fails only for a watch that is gone
}

int AsyncSocket::send(const void* data, std::size_t length) {
  if (!fd_) return socket_error(WSAENOTSOCK);
  if (state_ != State::Connected) return socket_error(WSAENOTCONN);
  if (send_shut_) return socket_error(WSAESHUTDOWN);
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT keeps the call from
  // blocking.
  return sent_or_error(::send(fd_.get(), data, length, MSG_NOSIGNAL | MSG_DONTWAIT));
}

int AsyncSocket::send_file(int file_fd, std::uint64_t& offset, std::size_t length) {
  if (!fd_) return socket_error(WSAENOTSOCK);
  if (state_ != State::Connected) return socket_error(WSAENOTCONN);
  if (send_shut_) return socket_error(WSAESHUTDOWN);
  // The socket is non-blocking, so the kernel takes only what fits now.
  off_t at = static_cast<off_t>(offset);
  const ssize_t sent =
      sendfile_without_pipe_signal(fd_.get(), file_fd, &at, std::min<std::size_t>(length, kMaxSendFileChunk));
  if (sent > 0) offset = static_cast<std::uint64_t>(at);
  return sent_or_error(sent);
}

int AsyncSocket::sent_or_error(ssize_t sent) {
  if (sent >= 0) return static_cast<int>(sent);
  int error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    // Write interest is armed only once, and on_send then comes when the socket has room again.
    if (!write_wanted_) {
      write_wanted_ = true;
      update_interest();
    }
    return socket_error(WSAEWOULDBLOCK);
  }
  int code = wsa_error_from_errno(error);
  // EINTR only interrupted the call and does not mark the connection broken.
  if (error != EINTR) note_broken(code);
  update_interest();
  return socket_error(code);
}

int AsyncSocket::receive(void* buffer, std::size_t capacity) {
  if (!fd_) return socket_error(WSAENOTSOCK);
  if (state_ != State::Connected) return socket_error(WSAENOTCONN);
  ssize_t got = ::recv(fd_.get(), buffer, capacity, MSG_DONTWAIT);
  int error = errno;
  read_armed_ = true;  // every receive call lets the next on_receive come
  // EAGAIN and EINTR are not failures of the connection; any other error is kept for on_close.
  if (got < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
    note_broken(wsa_error_from_errno(error));
  }
  update_interest();
  // 0 is the orderly end of stream, once everything was read.
  if (got >= 0) return static_cast<int>(got);
  if (error == EAGAIN || error == EWOULDBLOCK) return socket_error(WSAEWOULDBLOCK);
  return socket_error(wsa_error_from_errno(error));
}

int AsyncSocket::shutdown(Direction direction) {
  if (!fd_) return socket_error(WSAENOTSOCK);
  int how = direction == Direction::Receive ? SHUT_RD : direction == Direction::Send ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(fd_.get(), how) != 0) return socket_error(wsa_error_from_errno(errno));
  // Send and Both shut the send side, so later sends fail with WSAESHUTDOWN.
  if (direction != Direction::Receive) send_shut_ = true;
  return 0;
}

void AsyncSocket::close() {
  if (lookup_) {
    // The lookup is cancelled so that its callback cannot reach this object after close.
    if (NameResolver* resolver = loop_.resolver()) resolver->cancel(lookup_);
    lookup_ = 0;
  }
  if (watch_) loop_.remove_fd(watch_);
  watch_ = 0;
  fd_.reset();
  // The new generation tells deliver and the deferred connect failures that the socket changed
  // under them.
  ++generation_;
  state_ = State::Closed;
  candidates_.clear();
  next_candidate_ = 0;
  attempts_ = 0;
  // Every flag goes back to its start value, so a later create begins like a new socket.
  read_armed_ = write_wanted_ = peer_closed_ = close_delivered_ = send_shut_ = false;
  close_error_ = 0;
}

bool AsyncSocket::set_option(int level, int name, int value) {
  if (!fd_) {
    fail(WSAENOTSOCK);
    return false;
  }
  if (!set_int_option(fd_.get(), level, name, value)) {
    fail(wsa_error_from_errno(errno));
    return false;
  }
  return true;
}

bool AsyncSocket::set_no_delay(bool on) { return set_option(IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }

bool AsyncSocket::set_reset_on_close(bool on) {
  // The setting is remembered so open_socket applies it to every socket; with no socket open it is
  // only recorded.
  reset_on_close_ = on;
  if (!fd_) return true;
  if (set_zero_linger(fd_.get(), on)) return true;
  fail(wsa_error_from_errno(errno));
  return false;
}

std::optional<std::size_t> AsyncSocket::unacknowledged_bytes() const {
  int count = 0;
  // SIOCOUTQ gives the bytes still in the send queue, those not yet acknowledged included.
  if (!fd_ || ::ioctl(fd_.get(), SIOCOUTQ, &count) != 0 || count < 0) return std::nullopt;
  return static_cast<std::size_t>(count);
}

bool AsyncSocket::set_send_buffer_size(int bytes) { return set_option(SOL_SOCKET, SO_SNDBUF, bytes); }

std::optional<SocketAddress> AsyncSocket::end_address(bool peer) {
  if (!fd_) {
    fail(WSAENOTSOCK);
    return std::nullopt;
  }
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  // `peer` chooses between the remote end (getpeername) and the local end (getsockname).
  if ((peer ? ::getpeername(fd_.get(), raw, &length) : ::getsockname(fd_.get(), raw, &length)) != 0) {
    fail(wsa_error_from_errno(errno));
    return std::nullopt;
  }
  auto out = SocketAddress::from(raw, length);
  // An address that SocketAddress::from cannot turn into a value is reported as WSAEAFNOSUPPORT.
  if (!out) fail(WSAEAFNOSUPPORT);
  return out;
}

std::optional<std::string> AsyncSocket::peer_address() {
  auto address = end_address(true);
  if (!address) return std::nullopt;
  return address->text();
}

std::optional<std::uint16_t> AsyncSocket::peer_port() {
  auto address = end_address(true);
  if (!address) return std::nullopt;
  return address->port();
}

std::optional<std::uint16_t> AsyncSocket::local_port() {
  auto address = end_address(false);
  if (!address) return std::nullopt;
  return address->port();
}

}  // namespace platform::eventloop
