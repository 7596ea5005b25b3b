#pragma once
// The PJL side of a direct TCP session: the status options the destination asks for, the
// job's PJL name and what the goal tree is made of, read once the job may go.

#include <cstdint>

#include "jobwarden/pjl/pjl_job.h"
#include "jobwarden/session_base/session_base.h"

namespace jobwarden {

class CPjlSessionBase : public CSessionBase {
 public:
  using CSessionBase::CSessionBase;

  [[nodiscard]] bool Start(CTmBinding& binding, CTmHost& host) override;
  // Opens the print file, then reads the options and builds the job name.
  [[nodiscard]] bool Continue(std::uint32_t status) override;

  std::uint8_t PjlStatusOptions() const { return job_.options; }
  const pjl::PjlJob& pjl_job() const { return job_; }

 protected:
  // An Information entry 244 with the printer's message.
  void report_printer_message(const std::string& message);

 private:
  void read_job();

  pjl::PjlJob job_;
};

}  // namespace jobwarden
