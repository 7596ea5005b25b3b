/*
 * Implements PjlPeer. For each connection the listener's thread calls take, then converse, then
 * clears current_fd_ under mutex_, so Say never writes to a finished connection. converse appends
 * what arrives, copies it into that connection's slot of received_ after every read, answers echo
 * commands, fires each scripted reply once its trigger has come, and may then flood, hang up or
 * hold the connection. received() hands the test thread a copy taken under the mutex.
 */
#include "jobwarden/tests/pjl/pjl_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace jobwarden::testing {

namespace {

using platform::testing::send_text;
using platform::testing::wait_readable;

// The job's PJL name, once its JOB line has arrived.
std::string JobName(const std::string& text) {
  const std::string key = "@PJL JOB NAME=";
  // Empty until the whole JOB line, CRLF included, has arrived.
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const std::size_t end = text.find("\r\n", at);
  if (end == std::string::npos) return {};
  return text.substr(at + key.size(), end - at - key.size());
}

std::string WithName(std::string text, const std::string& name) {
  // Replaces every "{name}"; 6 is that marker's length.
  for (std::size_t at; (at = text.find("{name}")) != std::string::npos;) text.replace(at, 6, name);
  return text;
}

}  // namespace

PjlPeer::PjlPeer(PjlScript script)
    : script_(std::move(script)), listener_([this](const platform::testing::PeerConnection& c) {
        take(c.fd);
        converse(c.fd, c.stop);
        std::lock_guard lock(mutex_);
        // Cleared only after converse has returned.
        current_fd_ = -1;
      }) {}

PjlPeer::~PjlPeer() = default;

std::vector<std::string> PjlPeer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

int PjlPeer::whole_jobs(const std::string& whole) const {
  int count = 0;
  for (const std::string& text : received())
    if (text.find(whole) != std::string::npos) ++count;
  return count;
}

void PjlPeer::Say(const std::string& text) {
  std::lock_guard lock(mutex_);
  // Does nothing while no connection is open.
  if (current_fd_ >= 0) (void)send_text(current_fd_, text);
}

// A new connection: its text starts empty, and the test may speak on it.
void PjlPeer::take(int fd) {
  std::lock_guard lock(mutex_);
  received_.emplace_back();
  current_fd_ = fd;
}

void PjlPeer::converse(int fd, const std::atomic<bool>& stop) {
  std::string text;
  std::size_t echoed = 0;  // how far the text was searched for echo commands
  // One flag per reply, so each fires at most once per connection.
  std::vector<bool> done(script_.replies.size(), false);
  char buffer[65536];
  while (wait_readable(fd, stop)) {
    // Caps each read so text never holds more than hang_up_after bytes: with 1000 and 600 already
    // held, at most 400 are read.
    const std::size_t want =
        script_.hang_up_after ? std::min(sizeof buffer, script_.hang_up_after - text.size()) : sizeof buffer;
    const ssize_t got = ::recv(fd, buffer, want, 0);
    // At the client's end of stream, stay_open holds the connection open until the test stops the
    // listener.
    if (got == 0 && script_.stay_open) {
      while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return;
    }
    if (got <= 0) return;
    text.append(buffer, static_cast<std::size_t>(got));
    {
      std::lock_guard lock(mutex_);
      // Copied after every read, so received() shows a connection's bytes while they still arrive.
      received_.back() = text;
    }
    if (script_.hang_up_after && text.size() >= script_.hang_up_after) return;
    if (script_.echo) {
      // echoed moves past each complete line, so each line is answered once; a line without its
      // CRLF waits for the next read.
      for (std::size_t at, end; (at = text.find("@PJL ", echoed)) != std::string::npos &&
                                (end = text.find("\r\n", at)) != std::string::npos;) {
        const std::string line = text.substr(at, end - at);
        if (line.starts_with("@PJL ECHO")) send_text(fd, line + "\r\n\f");
        if (line == "@PJL INFO VARIABLES") send_text(fd, line + "\r\nCOPIES=1 [2 RANGE]\r\n\f");
        echoed = end + 2;
      }
    }
    // Taken again after each read; it stays empty until the JOB line is complete.
    const std::string name = JobName(text);
    for (std::size_t i = 0; i < script_.replies.size(); ++i) {
      const PeerReply& reply = script_.replies[i];
      // All replies whose triggers are present fire in script order within one read.
      if (done[i] || text.find(WithName(reply.after, name)) == std::string::npos) continue;
      done[i] = true;
      const std::string send = WithName(reply.send, name);
      // Cut at half the length with a 100 ms pause, so the client gets the reply in two reads.
      if (reply.split) {
        send_text(fd, send.substr(0, send.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send_text(fd, send.substr(send.size() / 2));
      } else {
        send_text(fd, send);
      }
      // 64 KiB of filler with no form feed, sent until reply.flood bytes have gone.
      const std::string filler(64 << 10, 'x');
      for (std::size_t left = reply.flood; left > 0 && !stop;) {
        pollfd p{fd, POLLOUT, 0};
        // A 50 ms wait, so stop is checked while the socket stays full.
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t sent = ::send(fd, filler.data(), std::min(left, filler.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EAGAIN) continue;
        if (sent <= 0) break;
        left -= static_cast<std::size_t>(sent);
      }
      if (reply.close) {
        // A clean close of the printer's side; it reads nothing more, and drops the
        // connection once the client has gone (or the test ends).
        ::shutdown(fd, SHUT_WR);
        // POLLRDHUP wakes when the client shuts its side; until then only stop ends the wait.
        pollfd p{fd, POLLRDHUP, 0};
        while (!stop && ::poll(&p, 1, 50) == 0) {
        }
        return;
      }
    }
  }
}

}  // namespace jobwarden::testing
