#include "jobwarden/pjl/pjl_socket_session.h"

#include "jobwarden/connection/transfer_goals.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/scheduling/tm_host.h"

namespace jobwarden {

CPjlSocketSession::CPjlSocketSession(CTmBinding& binding, SessionLink link, SpoolerProcesses* spoolers)
    : CPjlSessionBase(binding, std::move(link), spoolers),
      reports_{reporter(), *this},
      connection_(std::make_unique<CPjlConnection>(loop(), *this)) {}

CPjlSocketSession::~CPjlSocketSession() = default;

bool CPjlSocketSession::Continue(std::uint32_t status) {
  if (!CPjlSessionBase::Continue(status)) return false;
  const std::uint32_t port = binding().port();
  connection_->set_remote_port(port != 0 ? port : CPjlConnection::kDefaultPort);
  // Nothing to print: the job fails for good, as on an LPD destination.
  const std::uint64_t size = print_file_size_or_fail();
  if (size == 0) return false;
  CPjlConnection* connection = connection_.get();
  connection_->set_goal(pjl::build_pjl_goals(
      pjl_job(), std::make_unique<CFileSendGoal>(print_file(), size, reports_, !print_file_transformed()),
      [this, connection](const std::string& message) {
        connection->note_answer();
        report_printer_message(message);
      },
      [connection] { connection->mark_data_sent(); }));
  // A failure to start the connect completes the session; the pending connect does nothing.
  if (const int result = connection_->StartConnect(); result != 0) connection_->OnStatus(result);
  return true;
}

void CPjlSocketSession::Abort() {
  connection_->Abort();
  CSessionBase::Abort();
}

}  // namespace jobwarden
