#pragma once
// A job submitted with what the port monitor knows beyond qsaAddJobEx: the copies the printing
// user asked for, and why a submission failed, for the message that holds the print job.
// Exported by libspoolcore.so for our own programs only.

#include "spoolcore/spoolcore.h"

#ifdef __cplusplus
extern "C" {
#endif

// As qsaAddJobEx, for a document of which the submitter asked `copies` copies (0 counts as 1).
// On a failure `reason` (when not null) receives what is wrong and what mends it, cut to
// `reason_size` bytes with its NUL.
SPOOLCORE_API ResultCode qsaAddJobCopies(const char* file_path, uint32_t queue_id, const char* document_name,
                                         uint32_t copies, char* reason, uint32_t reason_size);

#ifdef __cplusplus
}
#endif
