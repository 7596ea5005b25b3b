#pragma once
// The task manager's records of every pending job from one read of the jobs, handed over one
// at a time: qsaTMGetJobs needs a call for the size and one for the fill, and each reads and
// plans every job again. Exported by libspoolcore.so for our own programs only.

#include "spoolcore/spoolcore.h"

#ifdef __cplusplus
extern "C" {
#endif

// Gets each pending job in turn: its record, placed as qsaTMGetJob places it, or null for a job
// whose record cannot be built (qsaTMGetJobs leaves it out; qsaTMGetJob fails for it). The
// record and its texts live until the call returns. Returns 0 to end the read.
typedef uint8_t (*QsaTMJobReader)(uint32_t job_id, const TMJobRecord* record, void* context);
// Asked now and then while the jobs are loaded and planned, before and between the records:
// returns 0 to end the read there (a read of many thousand jobs takes a while before its first
// record).
typedef uint8_t (*QsaTMReadGoOn)(void* context);

// The jobs and records of qsaTMGetJobs, in its order, each record built as its fill builds it
// (a round-robin queue's position advances with each), from one read of the jobs. Success once
// every pending job was handed over (none when there are no jobs) or the read was ended by the
// reader or by `go_on` (may be null); Failure before the library is initialised or without a
// reader.
SPOOLCORE_API ResultCode qsaTMReadJobs(QsaTMJobReader reader, QsaTMReadGoOn go_on, void* context);

#ifdef __cplusplus
}
#endif
