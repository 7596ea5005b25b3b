#pragma once
// The CUPS scheduler over IPP, through libcups. The server is libcups's choice: CUPS_SERVER
// (a host name or the path of a local socket), else the system's scheduler. Requests go as
// the calling process's user.

#include "platform/spooler/spooler.h"

namespace platform::spooler {

// IPP status codes as errors; the message is CUPS's text for the last failed request.
const std::error_category& ipp_category();

// True for the scheduler's refusals of a caller without rights: forbidden, not authenticated,
// not authorized (IPP 0x401 to 0x403), and a password question that the caller could not
// answer and gave up.
[[nodiscard]] bool refused_for_rights(std::error_code ec);

// True for the scheduler's "not possible" (IPP 0x404): among others, a printer given a policy or
// a device scheme that it does not know.
[[nodiscard]] bool refused_as_not_possible(std::error_code ec);

class CupsSpooler final : public Spooler {
 public:
  std::vector<PrinterInfo> printers(std::error_code& ec) override;
  [[nodiscard]] std::optional<JobInfo> job(std::uint32_t job_id, std::error_code& ec) override;
  std::error_code set_job(std::string_view printer, std::uint32_t job_id, JobControl control) override;
};

}  // namespace platform::spooler
