#include "jobwarden/lpd/lpd_connection.h"

#include "platform/eventloop/winsock_errors.h"

namespace jobwarden {

namespace ev = platform::eventloop;

CLpdConnection::CLpdConnection(ev::EventLoop& loop, ConnectionOwner& owner, ReservedPortTurn& ports)
    : CGoalConnection(loop, owner), ports_(ports) {
  set_remote_port(kDefaultPort);
}

int CLpdConnection::CreateSocket() {
  (void)set_reset_on_close(true);  // before the socket: the one create() opens takes it
  return CGoalConnection::CreateSocket();
}

// The server took the job: from now on the connection ends in order (should the socket refuse,
// its reset comes too late to take the job back).
void CLpdConnection::OnStatus(int code) {
  if (code == 0) (void)set_reset_on_close(false);
  CGoalConnection::OnStatus(code);
}

void CLpdConnection::on_peer_closed(int error) {
  if (error == 0 && goal()) {
    OnStatus(ev::WSAEDISCON);
    return;
  }
  CGoalConnection::on_peer_closed(error);
}

// The source port is chosen at connect, so a session that connects late (after the spooler
// subprocess) still stays inside its range.
int CLpdConnection::StartConnect() {
  if (relaxed_) {
    set_local_port(0);
  } else {
    set_local_port(ports_.take(local_base_, local_ceil_));
  }
  return CGoalConnection::StartConnect();
}

// The server answers each step with one zero byte (a late one may come with the next);
// anything else means it will not take the job, so the host must not send it again.
int CLpdConnection::Read(char* buffer, std::size_t capacity) {
  const int got = CGoalConnection::Read(buffer, capacity);
  for (int i = 0; i < got; ++i)
    if (buffer[i] != 0) fail_for_good();
  return got;
}

void CLpdConnection::on_receive(int error) {
  note_progress();
  CGoalConnection::on_receive(error);
}

}  // namespace jobwarden
