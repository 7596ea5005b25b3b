#pragma once
// The backend puts each document into the queues of the user CUPS recorded for the job; that
// user is only the real submitter when the scheduler checked it as it took the job. The
// printers' policy "pellanor" (added to cupsd.conf by the installation) makes the scheduler do
// so, but a policy can be set after a job was taken, and a class holding our printer takes
// jobs under a policy of its own. So the check is made on what the scheduler recorded with
// the job itself: the user it authenticated (AUTH_USERNAME) must be the job's user. A job
// without that proof can never become a job of any user: it is cancelled, never held (a
// release cannot prove anything), and the user prints it again.

#include <string>

#include "platform/spooler/backend_job.h"
#include "spoolcore/private/monitor_port.h"

namespace portcatcher::backend {

using spoolcore::monitor_port::kPrinterPolicy;

struct SubmitterCheck {
  platform::spooler::BackendStatus status = platform::spooler::BackendStatus::Ok;  // Ok: proven
  std::string problem;                                                             // else the text of an "ERROR:" line
};

SubmitterCheck check_submitter(const platform::spooler::BackendJob& job);

}  // namespace portcatcher::backend
