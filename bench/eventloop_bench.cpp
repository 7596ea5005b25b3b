// One event loop serving 1,000 TCP connections at once over loopback.
//   BM_ConnectEchoClose: per round, 1,000 sockets connect, send a 64-byte message, receive its
//     echo and the server's close (the whole life of a session, much shortened).
//   BM_EchoRound: 1,000 connections stay open; per round each sends 64 bytes and waits for the
//     echo, so the round measures notification dispatch with 1,000 live sockets.
// The echo server runs on its own thread with its own loop.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/eventloop/async_socket.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/local_message_queue.h"

using namespace platform::eventloop;

namespace {

constexpr std::size_t kMessageSize = 64;

// Raises the soft limit on open descriptors to the hard limit, because this one process holds the
// 1,000 client sockets and the server's 1,000 accepted ones at once. If either call fails, the
// limit stays as it was.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Echoes what it reads; in closing mode it closes a connection once it echoed one message.
class EchoServer {
 public:
  // The address's port is left zero, so bind picks a free loopback port, which getsockname then
  // reads back. The backlog of 4096 holds all 1,000 connects while the server thread has not yet
  // accepted them.
  explicit EchoServer(bool close_after_message) : close_after_message_(close_after_message) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 4096);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::error_code ec;
    stop_ = LocalMessageQueue::create(ec);
    // The thread starts last, because serve reads listener_, port_ and stop_, so they must be set
    // first.
    thread_ = std::thread([this] { serve(); });
  }
  // serve makes stop_ the loop's message source, so posting WM_QUIT ends loop_->run. join then
  // waits until serve has closed its connections, and only after that is the listener closed.
  ~EchoServer() {
    stop_->post(platform::ipc::WM_QUIT);
    thread_.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  struct Connection {
    int fd;
    WatchId watch = 0;
    std::size_t echoed = 0;
  };

  // The loop is created, run and reset on the server thread alone. The destructor touches only
  // stop_ and the thread.
  void serve() {
    std::error_code ec;
    loop_ = EventLoop::create(ec);
    (void)loop_->set_message_source(stop_.get());
    loop_->add_fd(
        listener_, kReadable, [this](std::uint32_t) { accept_all(); }, ec);
    loop_->run();
    for (auto& [fd, connection] : connections_) ::close(fd);
    connections_.clear();
    loop_.reset();
  }

  // Calls accept4 until it fails, which happens once no connection is pending on the nonblocking
  // listener. This way one readable notification takes in every queued connect, not just one.
  void accept_all() {
    for (;;) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      // Each Connection is held by a unique_ptr, so a reference to it stays valid when
      // connections_ rehashes on insert.
      auto connection = std::make_unique<Connection>(Connection{fd});
      std::error_code ec;
      connection->watch = loop_->add_fd(
          fd, kReadable, [this, fd](std::uint32_t) { echo(fd); }, ec);
      connections_[fd] = std::move(connection);
    }
  }

  // Echoes what it reads. In closing mode the connection is kept only until 64 bytes have gone
  // back; for example, reads of 40 and then 24 bytes return once and then close. A read of 0 (the
  // peer closed) or an error other than EAGAIN also falls through to the close.
  void echo(int fd) {
    Connection& connection = *connections_[fd];
    char buffer[4096];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      ::send(fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
      connection.echoed += static_cast<std::size_t>(got);
      if (!close_after_message_ || connection.echoed < kMessageSize) return;
    } else if (got < 0 && errno == EAGAIN) {
      return;
    }
    // The watch is removed before close, so the loop drops it while the descriptor number is still
    // this connection's. A later accept4 may reuse that number.
    loop_->remove_fd(connection.watch);
    ::close(fd);
    connections_.erase(fd);
  }

  bool close_after_message_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::unique_ptr<LocalMessageQueue> stop_;
  std::unique_ptr<EventLoop> loop_;
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::thread thread_;
};

// A client that sends one message whenever told and counts the bytes of the echo.
class EchoClient : public AsyncSocket {
 public:
  EchoClient(EventLoop& loop, int& finished, bool send_on_connect)
      : AsyncSocket(loop), finished_(finished), send_on_connect_(send_on_connect) {}

  // received_ is reset before each send, so each round counts only its own echo. A send that takes
  // fewer than 64 bytes counts as a failure.
  void send_message() {
    static const std::string kMessage(kMessageSize, 'm');
    received_ = 0;
    if (send(kMessage.data(), kMessage.size()) != static_cast<int>(kMessage.size())) ++failures;
  }
  int failures = 0;

 protected:
  // A failed connect counts as finished at once, so run_until does not wait for that client
  // forever.
  void on_connect(int error) override {
    if (error != 0) {
      ++failures;
      ++finished_;
    }
  }
  // In connect mode, the first writable notification after connecting sends the one message.
  // sent_once_ keeps later notifications from sending it again.
  void on_send(int) override {
    if (send_on_connect_ && !sent_once_) {
      sent_once_ = true;
      send_message();
    }
  }
  // In echo-round mode a client finishes when exactly 64 bytes have come back. In connect mode it
  // finishes in on_close instead.
  void on_receive(int) override {
    char buffer[256];
    int got = receive(buffer, sizeof buffer);
    if (got <= 0) return;
    received_ += static_cast<std::size_t>(got);
    if (received_ == kMessageSize && !send_on_connect_) ++finished_;
  }
  // In connect mode this is the server's close after the echo; a client succeeds only if the whole
  // echo arrived before it.
  void on_close(int error) override {
    if (error != 0 || received_ != kMessageSize) ++failures;
    ++finished_;
    close();
  }

 private:
  int& finished_;
  bool send_on_connect_;
  bool sent_once_ = false;
  std::size_t received_ = 0;
};

// finished is raised by the client callbacks that run inside run_once, so the loop turns until
// target clients have reported.
void run_until(EventLoop& loop, const int& finished, int target) {
  while (finished < target) loop.run_once(1000);
}

// `count` clients, each connecting to the server on `port`.
std::vector<std::unique_ptr<EchoClient>> connect_clients(EventLoop& loop, std::uint16_t port, int count, int& finished,
                                                         bool send_on_connect) {
  std::vector<std::unique_ptr<EchoClient>> clients;
  clients.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<EchoClient>(loop, finished, send_on_connect));
    // create is called before connect on each socket; every client shares the one finished
    // counter.
    clients.back()->create();
    clients.back()->connect("127.0.0.1", port);
  }
  return clients;
}

void BM_ConnectEchoClose(benchmark::State& state) {
  raise_descriptor_limit();
  const int sockets = static_cast<int>(state.range(0));
  EchoServer server(true);
  std::error_code ec;
  auto loop = EventLoop::create(ec);
  int failures = 0;
  for (auto _ : state) {
    int finished = 0;
    auto clients = connect_clients(*loop, server.port(), sockets, finished, true);
    run_until(*loop, finished, sockets);
    for (auto& client : clients) failures += client->failures;
  }
  state.counters["failures"] = failures;
  // kIsIterationInvariantRate divides sockets times iterations by the time, and kInvert turns that
  // rate into time per socket.
  state.counters["time_per_socket"] =
      benchmark::Counter(sockets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * sockets);
}
BENCHMARK(BM_ConnectEchoClose)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_EchoRound(benchmark::State& state) {
  raise_descriptor_limit();
  const int sockets = static_cast<int>(state.range(0));
  EchoServer server(false);
  std::error_code ec;
  auto loop = EventLoop::create(ec);
  int finished = 0;
  auto clients = connect_clients(*loop, server.port(), sockets, finished, false);
  // Waits until every client reports connected before timing starts, so connection set-up stays
  // out of the rounds.
  for (int ready = 0; ready < sockets;) {
    loop->run_once(100);
    ready = 0;
    for (auto& client : clients) ready += client->is_connected() ? 1 : 0;
  }
  for (auto _ : state) {
    finished = 0;
    for (auto& client : clients) client->send_message();
    run_until(*loop, finished, sockets);
  }
  int failures = 0;
  for (auto& client : clients) failures += client->failures;
  state.counters["failures"] = failures;
  state.counters["time_per_socket"] =
      benchmark::Counter(sockets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * sockets);
}
BENCHMARK(BM_EchoRound)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
