// The wait of the library's own registry layer for a lock held elsewhere.

#include "spoolcore/private/store_lock_wait.h"

#include <chrono>

#include "platform/registry/hive_store.h"

extern "C" SPOOLCORE_API void qsaSetStoreLockWait(uint32_t milliseconds) {
  platform::registry::set_lock_wait(std::chrono::milliseconds(milliseconds));
}
