#pragma once
// The destination a backend's job was sent to, as the scheduler describes it now: the class
// of CLASS when the job went to a class (the scheduler took it under the class's rules, not
// those of the printer that prints it), else the printer of PRINTER.

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/spooler/backend_job.h"

namespace platform::spooler {

struct JobDestination {
  std::string name;  // the class's or the printer's queue name
  bool is_class = false;
  std::string op_policy;                        // printer-op-policy
  std::vector<std::string> auth_info_required;  // auth-info-required; "none" or nothing when none
};

// Asks the scheduler; nothing and the error when it cannot answer.
[[nodiscard]] std::optional<JobDestination> job_destination(const BackendJob& job, std::error_code& ec);

}  // namespace platform::spooler
