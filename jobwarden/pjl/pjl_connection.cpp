#include "jobwarden/pjl/pjl_connection.h"

#include "common/status_messages.h"
#include "jobwarden/pjl/pjl_message.h"
#include "jobwarden/scheduling/tm_host.h"
#include "platform/eventloop/winsock_errors.h"

namespace jobwarden {

namespace ev = platform::eventloop;
namespace msg = pellanor::common::msg;

GoalResult CPjlConnection::HandleMessages() {
  GoalResult result = GoalResult::Progress;
  while (result != GoalResult::Failed && result != GoalResult::Done) {
    std::optional<std::string> message = pjl::NextPjlMessage(received());
    if (!message) break;
    result = pjl::IsDeviceNotice(*message) ? goal()->DeviceStatusStep() : goal()->ReceiveStep(*message, *this);
  }
  return result;
}

// Every complete message is handled before the next piece is read.
GoalResult CPjlConnection::RunReceiveStep() {
  char piece[kReadPiece];
  for (;;) {
    const int got = Read(piece, sizeof piece);
    if (got < 0) return GoalResult::Failed;
    if (got == 0) return GoalResult::Wait;
    received().append(piece, static_cast<std::size_t>(got));
    const GoalResult result = HandleMessages();
    if (result == GoalResult::Failed || result == GoalResult::Done) return result;
  }
}

// The time-out measures silence, not the whole job: a printer that keeps talking during a
// long job keeps its connection.
void CPjlConnection::RearmTimer() { Timer().Arm(HostTimeout()); }

void CPjlConnection::on_connect(int error) {
  CGoalConnection::on_connect(error);
  if ((error == 0 || error == ev::WSAEWOULDBLOCK) && is_open()) RearmTimer();
}

void CPjlConnection::on_send(int error) {
  if (is_open()) RearmTimer();
  CGoalConnection::on_send(error);
}

void CPjlConnection::on_receive(int error) {
  if (is_open()) RearmTimer();
  CGoalConnection::on_receive(error);
}

// A printer that hangs up while the conversation still waits ends the session: before the
// whole document went out the job is tried again later; after it, the printer has the job,
// so it is not sent a second time.
void CPjlConnection::on_close(int error) {
  if (error != 0) {
    CGoalConnection::on_close(error);
    return;
  }
  // What came before the close is read first: it may finish the conversation.
  if (goal() && is_open()) on_receive(0);
  if (!is_open()) return;
  if (goal()) {
    if (!data_sent_) {
      OnStatus(msg::kSocketGoalFailed);
      return;
    }
    owner().Host().set_stop_flag(true);
    OnStatus(msg::kSocketTimedOut);
    return;
  }
  close();
}

}  // namespace jobwarden
