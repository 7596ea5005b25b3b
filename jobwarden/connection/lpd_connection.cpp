#include "jobwarden/connection/lpd_connection.h"

namespace jobwarden {

namespace ev = platform::eventloop;

namespace {
// The last reserved source port used by this process (0: none yet).
std::uint32_t g_last_source_port = 0;
constexpr std::uint32_t kHighestReservedPort = 1023;
}  // namespace

CLpdConnection::CLpdConnection(ev::EventLoop& loop, ConnectionOwner& owner) : CGoalConnection(loop, owner) {
  set_remote_port(kDefaultPort);
}

std::uint32_t CLpdConnection::NextReservedPort(std::uint32_t last, std::uint32_t base, std::uint32_t ceil) {
  if (base < 1 || ceil > kHighestReservedPort || base > ceil) {
    base = kReservedBase;
    ceil = kReservedCeil;
  }
  return (last < base || last >= ceil) ? base : last + 1;
}

// The source port is chosen at connect, so a session that connects late (after the spooler
// subprocess) still stays inside its range.
int CLpdConnection::StartConnect() {
  if (relaxed_) {
    set_local_port(0);
  } else {
    g_last_source_port = NextReservedPort(g_last_source_port, local_base_, local_ceil_);
    set_local_port(g_last_source_port);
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
