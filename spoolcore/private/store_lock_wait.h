#pragma once
// How long the library's store waits for a lock that another process holds before a call
// gives up and fails: ten seconds. The library has a registry layer of its own, which a
// program's platform::registry::set_lock_wait does not reach; a test that holds the store on
// purpose shortens the library's wait here. Exported by libspoolcore.so for our own programs
// only.

#include "spoolcore/spoolcore.h"

#ifdef __cplusplus
extern "C" {
#endif

// The store opened from now on waits `milliseconds` for a lock held elsewhere.
SPOOLCORE_API void qsaSetStoreLockWait(uint32_t milliseconds);

#ifdef __cplusplus
}
#endif
