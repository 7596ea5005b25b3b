#pragma once
// The sessions of the destination protocols: 1 LPD, 2 direct TCP with PJL. A protocol
// without a session kind is refused, and the host reports it as unknown.

#include <memory>
#include <optional>
#include <string>

#include "jobwarden/lpd/lpd_job_number_pool.h"
#include "jobwarden/lpd/reserved_port_turn.h"
#include "jobwarden/printfile/spooler_process.h"
#include "jobwarden/session_contract/session.h"

namespace jobwarden {

class ProtocolSessions final : public SessionFactory {
 public:
  std::unique_ptr<CSession> create(std::uint32_t protocol, CTmBinding& binding, SessionLink link) override;
  void ContinueJob(std::uint64_t status, std::uint64_t record_token, pid_t sender) override;
  void read_installation(JobStore& store) override;
  // An LPD server takes a job only once the zero byte after its last file came; a printer
  // spoken to directly may print what it has before the end.
  [[nodiscard]] bool holds_delivery_end(std::uint32_t protocol) const override;

 private:
  std::optional<std::string> installation_folder_;  // for the spooler subprocesses
  // The spooler subprocesses of the sessions; made with the first session, on its loop.
  std::unique_ptr<SpoolerProcesses> spoolers_;
  // The reserved source ports of every LPD session, whichever host runs it.
  ReservedPortTurn reserved_ports_;
  // The job numbers of every LPD session.
  LpdJobNumberPool lpd_job_numbers_;
};

}  // namespace jobwarden
