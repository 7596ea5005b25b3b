#pragma once
// The queue of a user's printer, with why there is none when the user's settings could not be
// read at all: the port monitor then names the hive instead of asking the user to map the
// printer. Exported by libspoolcore.so for our own programs only.

#include <stdint.h>

#include "spoolcore/spoolcore.h"

#ifdef __cplusplus
extern "C" {
#endif

// As qsaGetSidQidFromPrinter. When it gives 0 because the hive cannot be read (a damaged
// file, or one that is no file of the user's), `reason` (when not null) receives what is
// wrong, naming the hive file, cut to `reason_size` bytes with its NUL; otherwise it is
// emptied.
SPOOLCORE_API uint32_t qsaGetSidQidFromPrinterReason(const char* sid, const char* printer_name,
                                                     int32_t use_current_user, char* reason, uint32_t reason_size);

#ifdef __cplusplus
}
#endif
