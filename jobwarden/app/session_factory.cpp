/*
 * Builds the session for a destination protocol: LPD sessions share the spoolers, reserved ports
 * and job-number pool held here, PJL sessions share only the spoolers, and any other protocol
 * yields null.
 */
#include "jobwarden/app/session_factory.h"

#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/lpd/lpd_session.h"
#include "jobwarden/pjl/pjl_socket_session.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/scheduling/tm_host.h"

namespace jobwarden {

namespace {
constexpr std::uint32_t kLpdProtocol = 1;
constexpr std::uint32_t kPjlProtocol = 2;
}  // namespace

std::unique_ptr<CSession> ProtocolSessions::create(std::uint32_t protocol, CTmBinding& binding, SessionLink link) {
  // The spoolers are made once, with the first session, on its binding's loop and with the folder
  // read_installation stored.
  if (!spoolers_)
    spoolers_ = std::make_unique<SpoolerProcesses>(binding.host().session_host().loop(), installation_folder_);
  if (protocol == kLpdProtocol)
    return std::make_unique<CLpdSession>(binding, std::move(link), spoolers_.get(), reserved_ports_, lpd_job_numbers_);
  if (protocol == kPjlProtocol) return std::make_unique<CPjlSocketSession>(binding, std::move(link), spoolers_.get());
  return nullptr;
}

void ProtocolSessions::read_installation(JobStore& store) { installation_folder_ = store.installation_folder(); }

bool ProtocolSessions::holds_delivery_end(std::uint32_t protocol) const { return protocol == kLpdProtocol; }

void ProtocolSessions::ContinueJob(std::uint64_t status, std::uint64_t record_token, pid_t sender) {
  // Before any session exists there are no spoolers, so the answer is dropped.
  if (spoolers_) spoolers_->on_answer(status, record_token, sender);
}

}  // namespace jobwarden
