#include "jobwarden/connection/connection.h"

#include "common/status_messages.h"
#include "jobwarden/connection/socket_error_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/scheduling/tm_host.h"
#include "platform/eventloop/winsock_errors.h"

namespace jobwarden {

namespace ev = platform::eventloop;
namespace msg = pellanor::common::msg;

namespace {
constexpr std::int64_t kSessionHoldSeconds = 10;
}  // namespace

CConnection::CConnection(ev::EventLoop& loop, ConnectionOwner& owner)
    : AsyncSocket(loop), owner_(owner), timer_(loop, [this] { OnTimeout(); }) {}

CConnection::~CConnection() { timer_.Cancel(); }

int CConnection::CreateSocket() { return create(static_cast<std::uint16_t>(local_port_)); }

std::int64_t CConnection::host_timeout() const { return owner_.Host().timeout(); }

int CConnection::StartConnect() {
  const int result = connect(address_, static_cast<std::uint16_t>(remote_port_));
  if (result != ev::WSAEWOULDBLOCK) return result;
  // The connect, name lookup included, gives up at the host's time-out, not the kernel's.
  timer_.Arm(host_timeout());
  return ev::WSAEWOULDBLOCK;
}

void CConnection::ShutdownSend() {
  if (shutdown(Direction::Send) != 0) OnStatus(last_error());
}

void CConnection::OnRefused() { owner_.binding().Postpone(); }

void CConnection::Abort() { OnStatus(ev::WSAECONNABORTED); }

void CConnection::on_connect(int error) {
  timer_.Cancel();
  if (error == 0) {
    if (auto peer = peer_address()) {
      address_ = *peer;
    } else {
      OnStatus(last_error());
    }
    return;
  }
  // A name that does not resolve ends as an invalid address, whatever the lookup said.
  if (error >= ev::WSAHOST_NOT_FOUND && error <= ev::WSANO_DATA) error = ev::WSAEINVAL;
  OnStatus(error);
}

void CConnection::on_close(int error) {
  if (error != 0) {
    OnStatus(error);
    return;
  }
  close();
}

void CConnection::OnTimeout() { fail_conversation(msg::kSocketTimedOut); }

void CConnection::take_action(int code) {
  switch (socket_error_action_of(code)) {
    case SocketErrorAction::None: return;
    case SocketErrorAction::Refused: OnRefused(); [[fallthrough]];
    case SocketErrorAction::HostBackoff: owner_.back_off_host(); return;
    case SocketErrorAction::HoldSessions:
      owner_.session_host().hold_new_sessions(wall_now() + kSessionHoldSeconds);
      return;
    case SocketErrorAction::Fatal:
      // Cannot happen on this platform's sockets; the transfer fails like any other.
      owner_.reporter().ReportWarning(0, 0, msg::kFatalSocketConfiguration);
      owner_.reporter().ReportProgress(0, 0, QSA_PROGRESS_FAILED);
      return;
  }
}

void CConnection::OnStatus(int code) {
  if (code == ev::WSAEWOULDBLOCK) return;
  timer_.Cancel();
  take_action(code);
  if (code == 0) {
    owner_.reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kSocketGoalAchieved);
    return;
  }
  const std::uint16_t message = SocketErrorMessage(code);
  if (message == 0) {
    // An error without a message of its own is reported by its number, as the conversation's
    // own failures are.
    report_failure(static_cast<std::uint32_t>(code));
    return;
  }
  owner_.reporter().ReportFor(*this, StatusCategory::Warning, message);
  close();
}

void CConnection::fail_conversation(std::uint16_t message) {
  timer_.Cancel();
  report_failure(message);
}

// The conversation's own failures retry the binding after its back-off: the binding this
// connection sends, whatever the host's queue holds by now.
void CConnection::report_failure(std::uint32_t message) {
  owner_.reporter().ReportFor(*this, StatusCategory::Warning, message);
  owner_.binding().Backoff();
  close();
}

}  // namespace jobwarden
