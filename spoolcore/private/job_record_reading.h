#pragma once
// The records of a few named jobs from one read of the store, handed over one at a time: what
// a program does with the jobs it was told have changed, without reading every job
// (qsaEnumJobs) or each one in a read of its own (qsaFindObject). Exported by libspoolcore.so
// for our own programs only.

#include "spoolcore/spoolcore.h"

#ifdef __cplusplus
extern "C" {
#endif

// Gets each named job in turn: its record as qsaEnumJobs packs it, or null for a job that is
// not stored (deleted, or a key that does not load). The record and its texts live until the
// call returns. Returns 0 to end the read.
typedef uint8_t (*QsaJobRecordReader)(uint32_t job_id, const JobRecord* record, void* context);

// The jobs of `ids`, in that order, from one consistent view of the store. Success once each
// was handed over (a store without jobs hands over nulls); Failure before the library is
// initialised, without a reader, or when the store cannot be read (nothing was handed over).
SPOOLCORE_API ResultCode qsaReadJobRecords(const uint32_t* ids, uint32_t count, QsaJobRecordReader reader,
                                           void* context);

#ifdef __cplusplus
}
#endif
