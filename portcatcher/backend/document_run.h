#pragma once
// One document through the monitor, in the process that has become the printing user: the
// monitor is found and checked (monitor_file.h), loaded, its port opened, the job's data written through it, and the
// job controls it asked for become the backend's exit status.

#include <filesystem>

#include "platform/spooler/backend_job.h"
#include "platform/spooler/backend_job_watch.h"

namespace portcatcher::backend {

// Each step of the work beats `pulse`, for the watching parent.
platform::spooler::BackendStatus run_document(const platform::spooler::BackendJob& job,
                                              platform::spooler::WorkPulse& pulse);

// What the monitor's requests for the job mean for the backend: deleted (it became a Pellanor
// job) is done, anything else holds the job, and so does no request at all.
platform::spooler::BackendStatus status_of(const std::vector<platform::spooler::JobControl>& controls);

}  // namespace portcatcher::backend
