#pragma once
// The backend puts each document into the queues of the user CUPS recorded for the job; that
// user is only the real submitter when the scheduler checked it. Only the printer's policy
// "pellanor" (added to cupsd.conf by the installation) makes it do so: a printer on our port
// with any other policy would let one user print into another's queues.

#include <string>

#include "platform/spooler/backend_job.h"

namespace pellanor_backend {

inline constexpr const char* kPrinterPolicy = "pellanor";

// "" when the job's printer uses the policy, else the text of an "ERROR:" line.
std::string why_submitter_unchecked(const platform::spooler::BackendJob& job);

}  // namespace pellanor_backend
