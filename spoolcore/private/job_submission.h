#pragma once
// Jobs submitted beyond what qsaAddJobEx offers: with what the port monitor knows (the copies
// the printing user asked for, and why a submission failed, for the message that holds the
// print job), and many files at once for the file submission tool. Exported by libspoolcore.so
// for our own programs only.

#include "spoolcore/spoolcore.h"

#ifdef __cplusplus
extern "C" {
#endif

// As qsaAddJobEx, for a document of which the submitter asked `copies` copies (0 counts as 1).
// On a failure `reason` (when not null) receives what is wrong and what mends it, cut to
// `reason_size` bytes with its NUL.
SPOOLCORE_API ResultCode qsaAddJobCopies(const char* file_path, uint32_t queue_id, const char* document_name,
                                         uint32_t copies, char* reason, uint32_t reason_size);

// One file of qsaAddJobsTogether.
typedef struct QsaNewJob {
  const char* file_path;     /* in */
  const char* document_name; /* in */
  uint32_t job_id;           /* out: the new job, 0 when none was made */
  ResultCode result;         /* out: what qsaAddJobEx would have returned for the file */
  char reason[512];          /* out: on a failure, what is wrong and what mends it (cut to fit) */
} QsaNewJob;

// As qsaAddJobEx for each of the `count` files in order, all to one queue, with the writes that
// make them durable shared: the spool copies reach the disk together and the jobs are stored
// in one commit (never before their copies), the management program is told once and the task
// manager woken once. The new jobs' ids rise in the order of the files, above `after_id` where
// they can (pass the last job_id of an earlier call, or 0), so that they are printed in that
// order. Success when every file became a job; otherwise Failure, and each file's own result
// says which did not.
SPOOLCORE_API ResultCode qsaAddJobsTogether(uint32_t queue_id, QsaNewJob* jobs, uint32_t count, uint32_t after_id);

#ifdef __cplusplus
}
#endif
