#pragma once
// The port functions through which a document passes: OpenPort, StartDocPort, WritePort,
// EndDocPort and ClosePort.
//
// A document is written to a spool file in a private folder of the printing user; at its end
// the printer's queue is looked up in the user's printer map and the file is submitted to
// Spoolcore as a new job of that queue. The spooler's job is then deleted when the document
// became a job, and held in every other case, so that no document is ever lost silently.
//
// Work for a user happens in a process that is that user (the backend's child): the monitor
// never acts for anyone else, and refuses documents when it runs as the local system account.

#include "portcatcher/portcatcher.h"

namespace portcatcher {

MonitorBool OpenPort(const char* port_name, PortHandle* handle);
MonitorBool StartDocPort(PortHandle port, const char* printer_name, uint32_t job_id, uint32_t level,
                         const void* document_info);
MonitorBool WritePort(PortHandle port, const uint8_t* data, uint32_t size, uint32_t* written);
MonitorBool EndDocPort(PortHandle port);
MonitorBool ClosePort(PortHandle port);

}  // namespace portcatcher
