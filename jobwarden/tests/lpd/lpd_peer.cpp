/*
 * A scripted LPD server that the listener runs once per accepted connection through converse.
 * converse reads the receive-job line, then two subcommand lines, each followed by a file and a
 * zero byte. It answers each of the five steps through the `answer` lambda as PeerScript dictates.
 * Whatever way the conversation ends, it appends the job to jobs_ under mutex_, and jobs() copies
 * that list under the same lock.
 */
#include "jobwarden/tests/lpd/lpd_peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace jobwarden::testing {

namespace {

using platform::testing::wait_readable;

// One byte at a time up to LF; false when the peer went.
bool ReadLine(int fd, std::string& line, const std::atomic<bool>& stop) {
  line.clear();
  char c;
  while (wait_readable(fd, stop)) {
    // A return of 0 (peer closed) or -1 both end the line as failed; a true result always keeps
    // the trailing LF.
    if (::recv(fd, &c, 1, 0) != 1) return false;
    line += c;
    if (c == '\n') return true;
  }
  return false;
}

// With a rate, reads in twentieths of a second's worth.
bool ReadExactly(int fd, std::size_t count, std::string& out, const std::atomic<bool>& stop, std::size_t rate = 0) {
  char buffer[65536];
  // With a rate, each read is rate/20 bytes, held between 1 and 65536, followed by a 50 ms sleep,
  // so about `rate` bytes go per second; for example 1 << 20 gives 52428-byte pieces, 20 per
  // second.
  const std::size_t piece = rate ? std::max<std::size_t>(1, std::min(sizeof buffer, rate / 20)) : sizeof buffer;
  while (out.size() < count && wait_readable(fd, stop)) {
    // Never asks past `count`, so bytes of the next step stay in the socket.
    const ssize_t got = ::recv(fd, buffer, std::min(piece, count - out.size()), 0);
    if (got <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(got));
    if (rate) ::usleep(50000);
  }
  return out.size() == count;
}

void WaitForClose(int fd, const std::atomic<bool>& stop) {
  char buffer[4096];
  while (wait_readable(fd, stop) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
}

void Reset(int fd) {
  // A zero linger time makes the close send a reset instead of a normal shutdown.
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

}  // namespace

LpdPeer::LpdPeer(PeerScript script)
    : script_(std::move(script)),
      listener_([this](const platform::testing::PeerConnection& c) { converse(c.fd, c.client_port, c.stop); },
                {.receive_buffer = script_.receive_buffer}) {}

LpdPeer::~LpdPeer() = default;

std::vector<ReceivedJob> LpdPeer::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

void LpdPeer::converse(int fd, std::uint16_t client_port, const std::atomic<bool>& stop) {
  const int conversation = ++conversations_;
  // slow_connections 0 slows every conversation; with 2, only conversations 1 and 2 read at
  // read_rate and the third reads at once.
  const std::size_t read_rate =
      script_.slow_connections == 0 || conversation <= script_.slow_connections ? script_.read_rate : 0;
  ReceivedJob job;
  job.client_port = client_port;
  int step = 0;
  bool answer_owed = false;  // a late step's answer not sent yet
  // Answers one step as scripted; false when the conversation ends here.
  auto answer = [&]() {
    ++step;
    const char zero = 0;
    // An owed late answer goes first, then a 100 ms pause, so it reaches the client apart from
    // this step's own answer.
    if (answer_owed) {
      answer_owed = false;
      if (::send(fd, &zero, 1, MSG_NOSIGNAL) != 1) return false;
      ::usleep(100000);
    }
    if (script_.late_steps.contains(step)) {
      answer_owed = true;
      return true;
    }
    if (step == script_.silent_step) {
      WaitForClose(fd, stop);
      return false;
    }
    if (script_.unanswered_steps.contains(step)) return true;
    if (step == script_.refuse_step) {
      ::send(fd, script_.refusal.data(), script_.refusal.size(), MSG_NOSIGNAL);
      WaitForClose(fd, stop);
      return false;
    }
    return ::send(fd, &zero, 1, MSG_NOSIGNAL) == 1;
  };
  auto record = [&] {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  };
  std::string line;
  // The queue name lies between the 0x02 and the LF, so "\x02lp\n" gives "lp".
  if (!ReadLine(fd, line, stop) || line.size() < 2 || line[0] != '\x02') return;
  job.queue = line.substr(1, line.size() - 2);
  if (script_.lowest_client_port != 0 &&
      (client_port < script_.lowest_client_port || client_port > script_.highest_client_port)) {
    const std::string refusal = "lpd: no connect permissions\n";
    ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
    return record();
  }
  if (!answer()) return record();
  for (int file = 0; file < 2; ++file) {
    if (!ReadLine(fd, line, stop) || line.size() < 2) return record();
    const bool control = line[0] == '\x02';
    const std::size_t space = line.find(' ');
    // strtoull stops at the space, so "\x03" "5 dfA001ws1\n" gives size 5 and name "dfA001ws1".
    const std::size_t size = std::strtoull(line.c_str() + 1, nullptr, 10);
    const std::string name = line.substr(space + 1, line.size() - space - 2);
    job.order.push_back(control ? "cf" : "df");
    if (!answer()) return record();
    std::string bytes;
    if (!control && script_.reset_in_data) {
      ReadExactly(fd, size / 2, bytes, stop);
      Reset(fd);
      return record();
    }
    if (file == 1 && script_.early_answer_in_file) {
      ReadExactly(fd, 1, bytes, stop);
      const char zero = 0;
      ::send(fd, &zero, 1, MSG_NOSIGNAL);
      // Reads nothing more, so the client is still sending when the answer reaches it.
      while (!stop) ::usleep(20000);
      return record();
    }
    // Reads the announced size plus the trailing zero byte; a control file is always read at once,
    // whatever read_rate is.
    if (!ReadExactly(fd, size + 1, bytes, stop, control ? 0 : read_rate) || bytes.back() != '\0') return record();
    bytes.pop_back();
    // Counted before the close options below, so a close before the last answer still counts a
    // whole data file.
    if (!control) ++whole_data_;
    (control ? job.control_name : job.data_name) = name;
    (control ? job.control : job.data) = bytes;
    if (file == 1 && script_.close_before_last) return record();
    if (control && conversation <= script_.hang_ups_after_control_file) return record();
    if (file == 1 && script_.last_answer_delay_ms) ::usleep(script_.last_answer_delay_ms * 1000);
    if (!answer()) return record();
  }
  job.complete = true;
  record();
  ++completed_;
  // With close_after_last, converse returns right after the last answer instead of waiting for the
  // client to close.
  if (!script_.close_after_last) WaitForClose(fd, stop);
}

}  // namespace jobwarden::testing
