#pragma once
// The direct TCP session: sends one binding straight to the printer wrapped in PJL, reads
// the printer's messages back into the job's history, and ends with 0 once the goal tree is
// done.

#include <memory>

#include "jobwarden/connection/goal_reports.h"
#include "jobwarden/pjl/pjl_connection.h"
#include "jobwarden/pjl/pjl_session_base.h"

namespace jobwarden {

class CPjlSocketSession final : public CPjlSessionBase {
 public:
  CPjlSocketSession(CTmBinding& binding, SessionLink link, SpoolerProcesses* spoolers);
  ~CPjlSocketSession() override;

  void SetAddress(const std::string& address) override { connection_->SetAddress(address); }
  std::string ResolvedAddress() const override { return connection_->Address(); }
  void Abort() override;
  [[nodiscard]] bool Continue(std::uint32_t status) override;

  CPjlConnection& connection() { return *connection_; }

 private:
  GoalReports reports_;
  std::unique_ptr<CPjlConnection> connection_;
};

}  // namespace jobwarden
