// Asynchronous sockets against real loopback peers: what each notification means and when it
// comes, and the socket codes of the failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/eventloop/async_socket.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/tests/loopback_server.h"
#include "platform/eventloop/winsock_errors.h"

namespace platform::eventloop {
namespace {

using testing::LoopbackServer;

// Logs every notification; reads on on_receive unless told not to.
class Recorder : public AsyncSocket {
 public:
  using AsyncSocket::AsyncSocket;

  // Each notification appends one entry such as "connect 0", "send 0", "receive" or "close 10054",
  // so a whole run compares as one vector.
  std::vector<std::string> events;
  std::string received;
  bool read_on_receive = true;
  // Each on_receive reads at most this many bytes, once; the partial-read case sets it to 4.
  std::size_t read_size = 4096;
  // Runs only after a successful connect; the timer case uses it to arm its timer.
  std::function<void()> when_connected;
  // Runs on every on_send, including the first one after connect, whatever its error code.
  std::function<void()> when_writable;

 protected:
  void on_connect(int error) override {
    events.push_back("connect " + std::to_string(error));
    if (error == 0 && when_connected) when_connected();
  }
  void on_send(int error) override {
    events.push_back("send " + std::to_string(error));
    if (when_writable) when_writable();
  }
  void on_receive(int error) override {
    events.push_back("receive");
    // A receive without an error is logged as the bare word, so the expected lists read "receive".
    if (error != 0) events.back() += " " + std::to_string(error);
    if (!read_on_receive) return;
    std::string buffer(read_size, '\0');
    // Only a positive count is kept; an error or end of stream adds nothing to received.
    int got = receive(buffer.data(), buffer.size());
    if (got > 0) received.append(buffer.data(), static_cast<std::size_t>(got));
  }
  void on_close(int error) override { events.push_back("close " + std::to_string(error)); }
};

class SocketScene {
 public:
  // The socket is built only when the loop was created, so every test asserts loop before touching
  // socket.
  SocketScene() {
    std::error_code ec;
    loop = EventLoop::create(ec);
    if (loop) socket = std::make_unique<Recorder>(*loop);
  }
  // done is checked before each 10 ms round, so a condition that already holds returns at once;
  // false means the deadline passed first.
  bool run_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      loop->run_once(10);
    }
    return true;
  }
  bool run_until_events(std::size_t count, int timeout_ms = 5000) {
    return run_until([&] { return socket->events.size() >= count; }, timeout_ms);
  }
  // Runs the loop for a while, so that notifications that should not come have their chance.
  void settle(int ms = 100) {
    // Runs for the whole period even when nothing happens, unlike run_until.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) loop->run_once(10);
  }
  // Connects to the server and accepts the connection as `peer`.
  void connect_and_accept(const std::string& host = "127.0.0.1") {
    ASSERT_EQ(socket->create(), 0);
    // A non-blocking connect is still pending here, which the socket reports as WSAEWOULDBLOCK.
    ASSERT_EQ(socket->connect(host, server.port()), WSAEWOULDBLOCK);
    // A successful connect brings on_connect and then on_send, so two entries mean it went
    // through.
    ASSERT_TRUE(run_until_events(2));  // connect, send
    peer = server.accept_one();
    ASSERT_GE(peer.get(), 0);
  }
  // Connects, then the peer sends `text` and closes in order.
  void peer_sends_and_closes(const std::string& text) {
    connect_and_accept();
    ASSERT_TRUE(testing::write_all(peer.get(), text));
    // Closing the peer's descriptor ends its side in order, so the socket sees end of stream after
    // the data.
    peer.reset();
  }
  // Runs until `count` notifications came, then a while longer for any that should not come.
  void finish(std::size_t count, int timeout_ms = 5000) {
    // A timeout is not asserted here; the events comparison in the test shows which notification
    // was missing.
    run_until_events(count, timeout_ms);
    settle();
  }

  std::unique_ptr<EventLoop> loop;
  LoopbackServer server;
  std::unique_ptr<Recorder> socket;
  files::UniqueFd peer;
};

// One scenario: play drives the scene, and expected and expected_received are compared with the
// log and the bytes read once it returns.
struct SocketCase {
  const char* name;
  std::function<void(SocketScene&)> play;
  std::vector<std::string> expected;
  std::string expected_received;
};

// The vector is a function-local static, so ValuesIn refers to storage that lives for the whole
// run.
const std::vector<SocketCase>& socket_cases() {
  static const std::vector<SocketCase> cases = {
      {"Refused",
       [](SocketScene& s) {
         ASSERT_EQ(s.socket->create(), 0);
         // Nothing listens on the port, so the pending connect ends in a single refused
         // notification.
         ASSERT_EQ(s.socket->connect("127.0.0.1", testing::unused_port()), WSAEWOULDBLOCK);
         s.finish(1);
       },
       {"connect 10061"},
       ""},
      {"ResetByPeer",
       [](SocketScene& s) {
         s.connect_and_accept();
         // The peer closes with SO_LINGER 0, so the socket gets a close with the reset code, with
         // no receive and no orderly end before it.
         testing::close_with_reset(std::move(s.peer));
         s.finish(3);
       },
       {"connect 0", "send 0", "close 10054"},
       ""},
      {"OrderlyCloseAfterDataDeliversTheDataFirst",
       [](SocketScene& s) {
         s.peer_sends_and_closes("hello");
         // Four entries: the data is offered by receive before close 0 reports the end.
         s.finish(4);
       },
       {"connect 0", "send 0", "receive", "close 0"},
       "hello"},
      {"DataNotReadIsStillOfferedBeforeTheClose",
       [](SocketScene& s) {
         // Nothing is read, yet the receive still comes before the close, and received stays
         // empty.
         s.socket->read_on_receive = false;
         s.peer_sends_and_closes("hello");
         s.finish(4);
       },
       {"connect 0", "send 0", "receive", "close 0"},
       ""},
      {"EachPartialReadBringsAnotherReceive",
       [](SocketScene& s) {
         // Ten bytes read 4 at a time give reads of 4, 4 and 2, and each read that leaves bytes
         // behind brings another receive: three in all.
         s.socket->read_size = 4;
         s.connect_and_accept();
         ASSERT_TRUE(testing::write_all(s.peer.get(), "0123456789"));
         s.run_until([&] { return s.socket->received.size() == 10; });
         s.settle();
       },
       {"connect 0", "send 0", "receive", "receive", "receive"},
       "0123456789"},
      {"UnreadDataIsAnnouncedOnce",
       [](SocketScene& s) {
         // The first write brings one receive; the second write adds no new one while the first
         // bytes remain unread.
         s.socket->read_on_receive = false;
         s.connect_and_accept();
         ASSERT_TRUE(testing::write_all(s.peer.get(), "abc"));
         s.settle();
         ASSERT_TRUE(testing::write_all(s.peer.get(), "def"));
         s.settle();
       },
       {"connect 0", "send 0", "receive"},
       ""},
      {"SilentPeerEndedByATimer",
       [](SocketScene& s) {
         // The timer is set from the connect handler, fires 100 ms later and closes the socket
         // locally, so no close notification follows the "timeout" entry.
         s.socket->when_connected = [&s] {
           s.loop->set_timer(100, [&s] {
             s.socket->events.push_back("timeout");
             s.socket->close();
           });
         };
         s.connect_and_accept();
         s.finish(3);
       },
       {"connect 0", "send 0", "timeout"},
       ""},
      {"ConnectsByHostName",
       [](SocketScene& s) {
         s.connect_and_accept("localhost");
         // The name is resolved before connecting, and the peer address is reported as the IPv4
         // loopback.
         EXPECT_EQ(s.socket->peer_address().value_or("?"), "127.0.0.1");
         EXPECT_EQ(s.socket->peer_port().value_or(0), s.server.port());
       },
       {"connect 0", "send 0"},
       ""},
      {"UnknownHostName",
       [](SocketScene& s) {
         ASSERT_EQ(s.socket->create(), 0);
         ASSERT_EQ(s.socket->connect("no-such-host.invalid", 515), WSAEWOULDBLOCK);
         // Resolving the name may take long, hence the 30 second limit; the failure comes as a
         // connect notification with the resolver's code.
         s.finish(1, 30000);
       },
       {"connect 11001"},
       ""},
      {"LocalCloseEndsAllNotifications",
       [](SocketScene& s) {
         s.connect_and_accept();
         // After a local close, neither the peer's late data nor its close produces any
         // notification.
         s.socket->close();
         ASSERT_TRUE(testing::write_all(s.peer.get(), "late"));
         s.peer.reset();
         s.settle();
       },
       {"connect 0", "send 0"},
       ""},
  };
  return cases;
}

// gtest prints the case by its name instead of dumping its bytes.
void PrintTo(const SocketCase& c, std::ostream* out) { *out << c.name; }

class SocketCases : public ::testing::TestWithParam<SocketCase> {};

TEST_P(SocketCases, NotificationsInOrder) {
  SocketScene scene;
  ASSERT_TRUE(scene.loop);
  ASSERT_TRUE(scene.server.ok());
  GetParam().play(scene);
  EXPECT_EQ(scene.socket->events, GetParam().expected);
  EXPECT_EQ(scene.socket->received, GetParam().expected_received);
}

// Each instance is named after its case, so a failure shows which scenario broke.
INSTANTIATE_TEST_SUITE_P(Loopback, SocketCases, ::testing::ValuesIn(socket_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A send that meets a full buffer gets WSAEWOULDBLOCK; on_send comes again only after that,
// sending stalls while the peer reads nothing, and resumes to the last byte once it reads.
TEST(AsyncSocket, SendThatWouldBlockResumesWhenThePeerReads) {
  SocketScene s;
  ASSERT_TRUE(s.loop);
  // A separate server with a 4096-byte receive buffer, so the path fills up after little data.
  LoopbackServer server("127.0.0.1", 4096);
  // 16 MiB is far more than both small buffers hold, so some send must hit WSAEWOULDBLOCK.
  constexpr std::size_t kTotal = 16 * 1024 * 1024;
  const std::string chunk(16384, 'x');
  std::size_t sent = 0;
  int would_block = 0;
  s.socket->when_writable = [&] {
    while (sent < kTotal) {
      // The min keeps the total from passing kTotal when earlier sends were partial.
      int n = s.socket->send(chunk.data(), std::min(chunk.size(), kTotal - sent));
      if (n == SOCKET_ERROR) {
        ASSERT_EQ(s.socket->last_error(), WSAEWOULDBLOCK);
        ++would_block;
        return;
      }
      sent += static_cast<std::size_t>(n);
    }
  };
  ASSERT_EQ(s.socket->create(), 0);
  // Set before connect, the small send buffer makes the stall come early.
  ASSERT_TRUE(s.socket->set_send_buffer_size(4096));
  ASSERT_EQ(s.socket->connect("127.0.0.1", server.port()), WSAEWOULDBLOCK);
  // The first on_send already runs the filling loop until it would block, so would_block is at
  // least 1 here.
  ASSERT_TRUE(s.run_until_events(2));
  ASSERT_GE(would_block, 1);
  std::size_t before = 0;
  // Waits in 200 ms steps until a step adds no bytes, for at most 20 steps.
  for (int round = 0; round < 20 && sent != before; ++round) {
    before = sent;
    s.settle(200);
  }
  ASSERT_EQ(sent, before) << "nobody reads, so sending must stall";
  ASSERT_LT(sent, kTotal);

  // The connection has waited in the listener's backlog until now; only now does anything read it.
  files::UniqueFd peer = server.accept_one();
  ASSERT_GE(peer.get(), 0);
  std::string arrived;
  // read_all blocks, so it runs on its own thread while this thread keeps the loop running and the
  // sends going.
  std::thread reader([&] { arrived = testing::read_all(peer.get(), kTotal); });
  EXPECT_TRUE(s.run_until([&] { return sent == kTotal; }, 60000));
  reader.join();
  peer.reset();
  EXPECT_EQ(arrived.size(), kTotal);
  // Each would-block must be followed by exactly one on_send, plus the one after connect.
  EXPECT_EQ(std::count(s.socket->events.begin(), s.socket->events.end(), "send 0"), would_block + 1)
      << "one on_send after connect, then one after each would-block";
}

// A file sent straight from its descriptor: it stalls while nobody reads and resumes where
// it stopped, arrives byte for byte, says 0 at the file's end, and a peer that went away
// gives an error rather than SIGPIPE (which would end the process).
TEST(AsyncSocket, SendFileGoesOnWhereItStoppedAndAClosedPeerIsAnError) {
  SocketScene s;
  ASSERT_TRUE(s.loop);
  LoopbackServer server("127.0.0.1", 4096);
  // mkstemp fills in the X's; the name is unlinked at once, so the file goes away when the
  // descriptor closes.
  char name[] = "/tmp/send-file-XXXXXX";
  files::UniqueFd file(::mkstemp(name));
  ASSERT_GE(file.get(), 0);
  ::unlink(name);
  std::string bytes(6 * 1024 * 1024, '\0');
  // The bytes repeat only every 251 positions, so a block delivered at a shifted offset fails the
  // comparison unless the shift is a multiple of 251.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  ASSERT_EQ(::write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

  std::uint64_t offset = 0;
  bool ended = false;
  s.socket->when_writable = [&] {
    while (!ended) {
      // offset changes only through send_file, which advances it. Asking for 10 bytes more than
      // the file holds makes the call stop at end of file and later return 0.
      const int n = s.socket->send_file(file.get(), offset, bytes.size() + 10 - offset);
      if (n == 0) ended = true;
      if (n == SOCKET_ERROR) {
        ASSERT_EQ(s.socket->last_error(), WSAEWOULDBLOCK);
        return;
      }
    }
  };
  ASSERT_EQ(s.socket->create(), 0);
  ASSERT_TRUE(s.socket->set_send_buffer_size(4096));
  ASSERT_EQ(s.socket->connect("127.0.0.1", server.port()), WSAEWOULDBLOCK);
  ASSERT_TRUE(s.run_until_events(2));
  // Lets the loop run so that the stall, not a slow start, is what keeps offset below the size.
  s.settle(200);
  ASSERT_LT(offset, bytes.size()) << "nobody reads, so sending must stall";

  files::UniqueFd peer = server.accept_one();
  ASSERT_GE(peer.get(), 0);
  std::string arrived;
  std::thread reader([&] { arrived = testing::read_all(peer.get(), bytes.size()); });
  EXPECT_TRUE(s.run_until([&] { return ended; }, 60000));
  reader.join();
  EXPECT_EQ(offset, bytes.size());
  EXPECT_TRUE(arrived == bytes) << arrived.size() << " bytes arrived";

  // Once the peer's reset came, every further send meets a broken pipe.
  peer.reset();
  int errors = 0;
  // The first sends after the close may still succeed until the reset comes back, so up to 100
  // tries 10 ms apart are allowed to collect three errors. The test process surviving them shows
  // that no SIGPIPE was raised.
  for (int i = 0; i < 100 && errors < 3; ++i) {
    std::uint64_t again = 0;
    // A fresh offset of 0 each time, so every try sends from the start of the file.
    if (s.socket->send_file(file.get(), again, 4096) == SOCKET_ERROR) {
      EXPECT_NE(s.socket->last_error(), WSAEWOULDBLOCK);
      ++errors;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(errors, 3);
}

// Set to reset on close, a socket closed with bytes not yet sent drops them: the peer reads
// what had reached it and then a reset, never an end of stream after everything. Lifted again,
// the close waits for the bytes and ends the stream in order.
TEST(AsyncSocket, AResetOnCloseDropsWhatIsNotSentAndALiftedOneEndsInOrder) {
  // The same scene runs twice: once with the reset kept and once with it lifted before the close.
  for (const bool lifted : {false, true}) {
    SCOPED_TRACE(lifted ? "lifted" : "reset");
    SocketScene s;
    ASSERT_TRUE(s.loop);
    LoopbackServer server("127.0.0.1", 4096);
    // The option is given before create, so the socket takes it when it is made.
    ASSERT_TRUE(s.socket->set_reset_on_close(true));  // before the socket: it takes it
    ASSERT_EQ(s.socket->create(), 0);
    ASSERT_EQ(s.socket->connect("127.0.0.1", server.port()), WSAEWOULDBLOCK);
    ASSERT_TRUE(s.run_until_events(2));
    files::UniqueFd peer = server.accept_one();
    ASSERT_GE(peer.get(), 0);
    const std::string chunk(16384, 'x');
    std::size_t sent = 0;
    // Sends until a call returns no bytes; last_error then tells why.
    for (int n = 0; (n = s.socket->send(chunk.data(), chunk.size())) > 0;) sent += static_cast<std::size_t>(n);
    ASSERT_EQ(s.socket->last_error(), WSAEWOULDBLOCK) << "the peer reads nothing, so sending stalls";
    // Bytes still unacknowledged show that data is queued at the moment of close.
    ASSERT_GT(s.socket->unacknowledged_bytes().value_or(0), 0u);
    if (lifted) ASSERT_TRUE(s.socket->set_reset_on_close(false));
    s.socket->close();

    std::size_t arrived = 0;
    int end = 0;
    // Reads until end of stream (0) or an error, whose errno is kept to tell a reset from an
    // orderly end.
    for (;;) {
      char buffer[65536];
      const ssize_t got = ::recv(peer.get(), buffer, sizeof buffer, 0);
      if (got <= 0) {
        end = got == 0 ? 0 : errno;
        break;
      }
      arrived += static_cast<std::size_t>(got);
    }
    if (lifted) {
      EXPECT_EQ(end, 0);
      EXPECT_EQ(arrived, sent);
    } else {
      EXPECT_EQ(end, ECONNRESET);
      EXPECT_LT(arrived, sent);
    }
  }
}

// A handler may destroy its own socket: nothing more is delivered and nothing touches it.
class SelfDestroying : public Recorder {
 public:
  // Keeps a reference to the owner's pointer, so the handler can destroy the very object it runs
  // in.
  SelfDestroying(EventLoop& loop, std::unique_ptr<Recorder>& owner) : Recorder(loop), owner_(owner) {}

 protected:
  // Resetting the owner destroys this object inside its own handler; nothing in this object is
  // used after that.
  void on_receive(int) override { owner_.reset(); }

 private:
  std::unique_ptr<Recorder>& owner_;
};

TEST(AsyncSocket, AHandlerMayDestroyItsSocket) {
  SocketScene s;
  ASSERT_TRUE(s.loop);
  s.socket = std::make_unique<SelfDestroying>(*s.loop, s.socket);
  // Data and close come in one round, so after the receive handler destroys the socket the close
  // must not be delivered.
  s.peer_sends_and_closes("bye");  // data and close arrive in the same round
  // Finished when the owner's pointer is empty, which only the handler makes it.
  EXPECT_TRUE(s.run_until([&] { return !s.socket; }));
  // Keeps the loop running after the destruction, so any late delivery to the freed socket would
  // happen inside this test.
  s.settle();
}

TEST(AsyncSocket, BindsTheGivenLocalPortAndRefusesABusyOne) {
  SocketScene s;
  ASSERT_TRUE(s.loop);
  // A port free a moment ago, used here as the socket's local port.
  std::uint16_t port = testing::unused_port();
  ASSERT_EQ(s.socket->create(port), 0);
  ASSERT_EQ(s.socket->connect("127.0.0.1", s.server.port()), WSAEWOULDBLOCK);
  ASSERT_TRUE(s.run_until_events(2));
  EXPECT_EQ(s.socket->local_port().value_or(0), port);
  EXPECT_TRUE(s.socket->set_no_delay(true));

  Recorder second(*s.loop);
  // Binding to the listener's own port fails with WSAEADDRINUSE.
  EXPECT_EQ(second.create(s.server.port()), WSAEADDRINUSE) << "the listener holds that port";
}

TEST(AsyncSocket, ConnectsOverIpv6) {
  SocketScene s;
  ASSERT_TRUE(s.loop);
  LoopbackServer server6("::1");
  // The test is skipped, not failed, where no IPv6 loopback listener can be made.
  if (!server6.ok()) GTEST_SKIP() << "no IPv6 loopback here";
  ASSERT_EQ(s.socket->create(), 0);
  ASSERT_EQ(s.socket->connect("::1", server6.port()), WSAEWOULDBLOCK);
  ASSERT_TRUE(s.run_until_events(2));
  EXPECT_EQ(s.socket->events, (std::vector<std::string>{"connect 0", "send 0"}));
  EXPECT_EQ(s.socket->peer_address().value_or("?"), "::1");
}

TEST(AsyncSocket, CallsOutOfOrderAreRefusedWithTheirCodes) {
  SocketScene s;
  ASSERT_TRUE(s.loop);
  char byte = 0;
  // Before create there is no socket, so connect, and send after it, report WSAENOTSOCK.
  EXPECT_EQ(s.socket->connect("127.0.0.1", 1), WSAENOTSOCK);
  EXPECT_EQ(s.socket->send(&byte, 1), SOCKET_ERROR);
  EXPECT_EQ(s.socket->last_error(), WSAENOTSOCK);
  ASSERT_EQ(s.socket->create(), 0);
  // Created but not connected, so receive fails with WSAENOTCONN.
  EXPECT_EQ(s.socket->receive(&byte, 1), SOCKET_ERROR);
  EXPECT_EQ(s.socket->last_error(), WSAENOTCONN);
  EXPECT_FALSE(s.socket->peer_address());
  ASSERT_EQ(s.socket->connect("127.0.0.1", s.server.port()), WSAEWOULDBLOCK);
  // A second connect while the first is pending gives WSAEALREADY; once connected, it gives
  // WSAEISCONN.
  EXPECT_EQ(s.socket->connect("127.0.0.1", s.server.port()), WSAEALREADY);
  ASSERT_TRUE(s.run_until_events(2));
  EXPECT_EQ(s.socket->connect("127.0.0.1", s.server.port()), WSAEISCONN);
  // Connected but nothing has arrived, so receive would block rather than report end of stream.
  EXPECT_EQ(s.socket->receive(&byte, 1), SOCKET_ERROR);
  EXPECT_EQ(s.socket->last_error(), WSAEWOULDBLOCK);
  // After the send side is shut down, any send fails with WSAESHUTDOWN.
  EXPECT_EQ(s.socket->shutdown(AsyncSocket::Direction::Send), 0);
  EXPECT_EQ(s.socket->send(&byte, 1), SOCKET_ERROR);
  EXPECT_EQ(s.socket->last_error(), WSAESHUTDOWN);
}

TEST(SocketErrorCodes, ErrnoAndResolverResultsMapToTheirSocketCodes) {
  // clang-format off
  const std::pair<int, int> from_errno[] = {
      {0, 0}, {EWOULDBLOCK, WSAEWOULDBLOCK}, {EINPROGRESS, WSAEINPROGRESS}, {EBADF, WSAENOTSOCK},
      {EADDRINUSE, WSAEADDRINUSE}, {EADDRNOTAVAIL, WSAEADDRNOTAVAIL}, {ENETDOWN, WSAENETDOWN},
      {ENETUNREACH, WSAENETUNREACH}, {ECONNABORTED, WSAECONNABORTED}, {ECONNRESET, WSAECONNRESET},
      {EPIPE, WSAECONNRESET}, {ENOBUFS, WSAENOBUFS}, {ENOTCONN, WSAENOTCONN}, {ETIMEDOUT, WSAETIMEDOUT},
      {ECONNREFUSED, WSAECONNREFUSED}, {EHOSTUNREACH, WSAEHOSTUNREACH}, {EACCES, WSAEACCES},
      {EMFILE, WSAEMFILE}, {EIO, WSAEINVAL}};
  // clang-format on
  for (auto [errno_value, code] : from_errno) EXPECT_EQ(wsa_error_from_errno(errno_value), code) << errno_value;
  // The second argument is 0 in every call, including EAI_SYSTEM.
  EXPECT_EQ(wsa_error_from_resolver(EAI_NONAME, 0), WSAHOST_NOT_FOUND);
  EXPECT_EQ(wsa_error_from_resolver(EAI_AGAIN, 0), WSATRY_AGAIN);
  EXPECT_EQ(wsa_error_from_resolver(EAI_NODATA, 0), WSANO_DATA);
  // EAI_SYSTEM with errno 0 must still give a failure code, never 0.
  EXPECT_EQ(wsa_error_from_resolver(EAI_SYSTEM, 0), WSAHOST_NOT_FOUND) << "never success";
}

}  // namespace
}  // namespace platform::eventloop
