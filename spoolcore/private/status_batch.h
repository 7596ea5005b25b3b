#pragma once
// Status entries made together, for the task manager's store thread, which writes them one
// after another: every qsaSetJobStatus made inside `writes` is held, and once `writes` returns
// each job's entries are written with one read and one rewrite of its history, all in one
// transaction of the user's hive, so that one flush makes them all durable; the announcements
// of the entries are posted once they are stored. Exported by libspoolcore.so for our own
// programs only.

#include "spoolcore/spoolcore.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs writes(context). Success when every entry made inside is stored (each as it would be
// alone); Failure when one could not be written or they could not be committed: then none of
// them is stored and nothing is announced.
SPOOLCORE_API ResultCode qsaSetJobStatusesTogether(void (*writes)(void* context), void* context);

#ifdef __cplusplus
}
#endif
