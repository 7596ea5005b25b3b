#pragma once
// The sessions of the destination protocols: 1 LPD, 2 direct TCP with PJL. A protocol
// without a session kind is refused, and the host reports it as unknown.

#include "jobwarden/session/session.h"

namespace jobwarden {

class ProtocolSessions final : public SessionFactory {
 public:
  std::unique_ptr<CSession> Create(std::uint32_t protocol, CTmBinding& binding, SessionLink link) override;
};

}  // namespace jobwarden
