/*
 * Implements the flooding printer of chatty_printer.h. The listener's thread runs converse for the
 * one connection: it reads until the client's EOJ line, sends the job's START under the client's
 * job name, floods page reports until flood_for_ passes or most_bytes_ is reached, sends END, then
 * reads until the client hangs up. sent_, flooding_ and ended_ are atomics so that the test thread
 * can watch the conversation while it runs. The helpers poll before each non-blocking read or
 * send.
 */
#include "jobwarden/tests/pjl/chatty_printer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace jobwarden::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Waits at most `ms` for the socket to be ready for `events`.
bool ready(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  // True only when poll reports one of the asked events; a wait of 0 ms just checks without
  // blocking.
  return ::poll(&p, 1, ms) > 0 && (p.revents & events) != 0;
}

// Reads what waits; false once the client has hung up or the connection broke.
bool drain(int fd, std::string& into) {
  char piece[65536];
  while (ready(fd, POLLIN, 0)) {
    const ssize_t got = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
    if (got <= 0) return false;
    into.append(piece, static_cast<std::size_t>(got));
  }
  return true;
}

// Sends all of `text` unless the deadline passes or the connection breaks.
bool send_all(int fd, const std::string& text, Clock::time_point deadline, std::atomic<std::uint64_t>& sent) {
  std::size_t done = 0;
  while (done < text.size()) {
    if (Clock::now() > deadline) return false;
    // Waits at most 50 ms per round, so the deadline is checked at least that often.
    if (!ready(fd, POLLOUT, 50)) continue;
    const ssize_t put = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
    // Counted as the bytes go, so bytes_sent() and the most_bytes_ check see partial sends too.
    sent += static_cast<std::uint64_t>(put);
  }
  return true;
}

std::string job_name_in(const std::string& wire) {
  const std::size_t at = wire.find("@PJL JOB NAME=");
  if (at == std::string::npos) return {};
  const std::size_t end = wire.find("\r\n", at);
  // 14 is the length of "@PJL JOB NAME="; without a following CRLF, substr clamps the count and
  // the rest of the text is taken.
  return wire.substr(at + 14, end - at - 14);
}

}  // namespace

ChattyPrinter::ChattyPrinter(std::chrono::milliseconds flood_for, std::uint64_t most_bytes)
    : flood_for_(flood_for),
      most_bytes_(most_bytes),
      listener_([this](const platform::testing::PeerConnection& c) { converse(c.fd, c.stop); },
                {.most_connections = 1, .backlog = 4}) {}

ChattyPrinter::~ChattyPrinter() = default;

void ChattyPrinter::converse(int fd, const std::atomic<bool>& stop) {
  std::string wire;
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  // Reads for at most 30 s until the whole job, up to its EOJ line, has come; a hang-up before
  // that ends the conversation.
  while (!stop && wire.find("@PJL EOJ NAME=") == std::string::npos) {
    if (Clock::now() > give_up || !drain(fd, wire)) return;
    ready(fd, POLLIN, 20);
  }
  const std::string name = job_name_in(wire);
  const auto flood_end = Clock::now() + flood_for_;
  if (!send_all(fd, "@PJL USTATUS JOB\r\nSTART\r\nNAME=" + name + "\r\n\f", flood_end, sent_)) return;
  flooding_ = true;
  const std::string same = "@PJL USTATUS PAGE\r\nPAGE=1\r\n\f";
  std::uint64_t page = 2;
  // sent_ already includes the START bytes, and the limit is checked only between chunks, so the
  // total can pass most_bytes_ by up to one chunk.
  while (!stop && Clock::now() < flood_end && sent_ < most_bytes_) {
    std::string chunk;
    while (chunk.size() < 60000) chunk += "@PJL USTATUS PAGE\r\nPAGE=" + std::to_string(page++) + "\r\n\f" + same;
    // Reads the client's bytes between chunks, so a client that hangs up stops the flood.
    if (!drain(fd, wire) || !send_all(fd, chunk, flood_end, sent_)) break;
  }
  flooding_ = false;
  // END gets a fresh 30 s, since flood_end has passed or is about to.
  const auto end_by = Clock::now() + std::chrono::seconds(30);
  if (!send_all(fd, "@PJL USTATUS JOB\r\nEND\r\nNAME=" + name + "\r\n\f", end_by, sent_)) return;
  ended_ = true;
  // The client ends the conversation and hangs up.
  while (!stop && Clock::now() < end_by && drain(fd, wire)) ready(fd, POLLIN, 20);
}

}  // namespace jobwarden::testing
