/*
 * Runs a session's goal over a socket. Each writable or readable event reaches drive(), which runs
 * the goal's send or receive steps and may also run the other direction. ends_goal turns a Done or
 * Failed result into completion, through OnStatus(0) or fail_conversation. After the connect, a
 * silence watch re-arms the timer every tick and fails the conversation once the host time-out
 * passes without progress. A failure completes the session as a retry, or as a final failure once
 * fail_for_good was called.
 */
#include "jobwarden/connection/goal_connection.h"

#include "common/status_messages.h"
#include "jobwarden/connection/socket_error_messages.h"
#include "jobwarden/scheduling/now.h"
#include "platform/eventloop/winsock_errors.h"

namespace jobwarden {

namespace ev = platform::eventloop;
namespace msg = pellanor::common::msg;

namespace {
constexpr std::int64_t kTickSeconds = 1;
}  // namespace

int CGoalConnection::StartConnect() {
  // The socket must exist before the base connect; a non-zero error is returned and no connect is
  // started.
  if (const int error = CreateSocket(); error != 0) return error;
  return CConnection::StartConnect();
}

void CGoalConnection::OnStatus(int code) {
  CConnection::OnStatus(code);
  // A pending operation is not an end: the session does not complete.
  if (code == ev::WSAEWOULDBLOCK) return;
  if (code == 0) {
    owner().Complete(TransferEnd::done());
    return;
  }
  // Every other non-zero code completes the session as failed, with its own message only for an
  // aborted connection.
  complete_failed(code == ev::WSAECONNABORTED ? msg::kConnectionAborted : msg::kSocketGoalFailed);
}

void CGoalConnection::fail_conversation(std::uint16_t message) {
  CConnection::fail_conversation(message);
  // The base gets the caller's message, but the completion always carries the generic goal
  // failure.
  complete_failed(msg::kSocketGoalFailed);
}

void CGoalConnection::complete_failed(std::uint16_t message) {
  owner().Complete(fails_for_good_ ? TransferEnd::fail(message) : TransferEnd::retry(message));
}

void CGoalConnection::report_stream_error(int error) {
  owner().reporter().ReportFor(*this, StatusCategory::Warning, SocketErrorMessage(error));
}

bool CGoalConnection::shutdown_send() {
  // A failed shutdown is reported as a warning, and the caller learns of it through false.
  if (shutdown(AsyncSocket::Direction::Send) == 0) return true;
  report_stream_error(last_error());
  return false;
}

int CGoalConnection::Write(const char* data, std::size_t length) {
  for (;;) {
    const int sent = send(data, length);
    if (sent > 0) return sent;
    // A send of zero bytes is tried again with the same data.
    if (sent == 0) continue;
    // A full socket returns 0; the goal then waits for the next writable event.
    if (last_error() == ev::WSAEWOULDBLOCK) return 0;
    report_stream_error(last_error());
    return -1;
  }
}

int CGoalConnection::WriteFile(int file, std::uint64_t& offset, std::size_t length) {
  for (;;) {
    const int sent = send_file(file, offset, length);
    if (sent > 0) return sent;
    // If the file gives nothing while bytes are still announced, kFileEnded tells the source that
    // the file is shorter than promised.
    if (sent == 0) return length == 0 ? 0 : kFileEnded;
    if (last_error() == ev::WSAEWOULDBLOCK) return 0;
    // An interrupted send_file is simply repeated.
    if (last_error() == ev::WSAEINTR) continue;
    report_stream_error(last_error());
    return -1;
  }
}

int CGoalConnection::Read(char* buffer, std::size_t capacity) {
  const int got = receive(buffer, capacity);
  // A receive of 0 is passed up unchanged, just like a would-block.
  if (got >= 0) return got;
  if (last_error() == ev::WSAEWOULDBLOCK) return 0;
  report_stream_error(last_error());
  return -1;
}

// Bytes that came before the peer closed are read first: the last answer is never lost. A
// clean close may be the end the goal waits for.
void CGoalConnection::on_close(int error) {
  if (goal_ && is_open()) drive(Direction::Receive, 0);
  // The receive step may have ended the conversation and closed the socket.
  if (!is_open()) return;
  if (error == 0 && goal_) {
    const GoalResult result = goal_->quiet_step(*this, true);
    // If the goal ended, the session is already complete; a Wait also keeps the close from being
    // handled as a peer close.
    if (ends_goal(result) || result == GoalResult::Wait) return;
  }
  on_peer_closed(error);
}

void CGoalConnection::on_connect(int error) {
  CConnection::on_connect(error);
  // The watch starts only for a connect that succeeded or is pending on a socket still open.
  if ((error == 0 || error == ev::WSAEWOULDBLOCK) && is_open()) start_silence_watch();
}

void CGoalConnection::send_again() {
  if (!goal_ || !is_open()) return;
  note_progress();
  drive(Direction::Send, 0);
}

void CGoalConnection::stop() {
  // The timer is cancelled and watching_ cleared before the goal goes, so no tick runs on a
  // stopped conversation.
  timer().Cancel();
  watching_ = false;
  goal_.reset();
  close();
}

void CGoalConnection::on_send(int error) {
  note_progress();
  drive(Direction::Send, error);
}

void CGoalConnection::start_silence_watch() {
  watching_ = true;
  last_progress_ = wall_now();
  // This is the baseline for the unacknowledged queue; it is 0 when the platform cannot tell.
  last_unacknowledged_ = unacknowledged_bytes().value_or(0);
  const std::int64_t timeout = host_timeout();
  // A time-out of 0 fires inside Arm. OnTimeout then ticks, 0 seconds since progress >= 0, and
  // on_silence fails the conversation at once.
  timer().Arm(timeout <= 0 ? timeout : kTickSeconds);
}

void CGoalConnection::note_progress() { last_progress_ = wall_now(); }

void CGoalConnection::OnTimeout() {
  if (watching_) {
    tick();
  } else {
    CConnection::OnTimeout();
  }
}

void CGoalConnection::tick() {
  if (std::optional<std::size_t> unacknowledged = unacknowledged_bytes()) {
    // A queue that shrank means the peer took bytes. For example, 200000 falling to 150000 counts
    // as progress; a growing queue does not.
    if (*unacknowledged < last_unacknowledged_) note_progress();
    last_unacknowledged_ = *unacknowledged;
  }
  if (goal_ && ends_goal(goal_->quiet_step(*this, false))) return;
  // With a time-out of 30 and the last progress at t=100, the tick at t=130 ends the conversation.
  if (wall_now() - last_progress_ >= host_timeout()) {
    on_silence();
    return;
  }
  // The timer is re-armed only while the conversation goes on.
  timer().Arm(kTickSeconds);
}

void CGoalConnection::on_silence() { fail_conversation(msg::kSocketTimedOut); }

bool CGoalConnection::ends_goal(GoalResult result) {
  if (result != GoalResult::Done && result != GoalResult::Failed) return false;
  // The goal is dropped first, so a drive re-entered from OnStatus or fail_conversation finds none
  // and stops.
  goal_.reset();
  if (result == GoalResult::Done)
    OnStatus(0);
  else
    fail_conversation(msg::kDiscourseError);
  return true;
}

void CGoalConnection::drive(Direction direction, int error) {
  // A socket error runs no step: OnStatus completes or ignores it.
  if (error != 0) {
    OnStatus(error);
    return;
  }
  const bool sending = direction == Direction::Send;
  GoalResult& mine = sending ? send_state_ : receive_state_;
  const GoalResult& other = sending ? receive_state_ : send_state_;
  // Wait marks this direction as running, so a nested drive of the other direction does not call
  // back into it.
  mine = GoalResult::Wait;
  if (!goal_) {
    mine = GoalResult::Progress;
    return;
  }
  for (;;) {
    const GoalResult result = sending ? RunSendStep() : RunReceiveStep();
    if (ends_goal(result)) {
      mine = result;
      return;
    }
    // The other direction is running up the stack or waits for its own socket event.
    if (other == GoalResult::Wait) {
      // The other direction runs further up the stack, or waits for its socket event.
      if (result == GoalResult::Idle) {
        mine = GoalResult::Idle;
        return;
      }
    } else {
      // This step may have unblocked the other direction, so it runs now. Inside that call this
      // direction reads as Wait.
      drive(sending ? Direction::Receive : Direction::Send, 0);
      // Both directions idle: nothing happens until the next socket event (or the time-out).
      if (other == GoalResult::Done || other == GoalResult::Failed ||
          (result == GoalResult::Idle && other == GoalResult::Idle)) {
        mine = result;
        return;
      }
    }
    // The socket is full: the next event resumes this direction.
    if (result == GoalResult::Wait) {
      mine = GoalResult::Wait;
      return;
    }
    // A nested step ended the goal; Progress or Idle otherwise loop for another step.
    if (!goal_) {
      mine = result;
      return;
    }
  }
}

}  // namespace jobwarden
