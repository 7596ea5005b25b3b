#include "jobwarden/session/session_factory.h"

namespace jobwarden {

std::unique_ptr<CSession> ProtocolSessions::Create(std::uint32_t, CTmBinding&, SessionLink) {
  // The LPD session and the direct TCP session join here as they are built.
  return nullptr;
}

}  // namespace jobwarden
