#pragma once
/* The types of libspoolcore.so: its constants, records, messages and status codes, without its
 * functions (spoolcore/spoolcore_functions.h). A program that only passes these values to the
 * thread that calls the library includes this header alone. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version that the record functions work with (major 1, minor 0). A client
 * that only submits jobs passes 1 (major 0). */
#define QSA_API_VERSION 0x00010000u

/* Every value a caller passes or compares has a name in C and in C++: the QSA_ constants
 * below, and in C++ also the enum classes built from them. */

/* ResultCode: what an export returns. */
#define QSA_SUCCESS 0u
#define QSA_MORE_DATA 1u /* the caller's buffer is too small; the needed size has been stored */
#define QSA_FAILURE 2u
#define QSA_BAD_KIND 3u /* the kind is not allowed for this function */
#define QSA_UNKNOWN_OBJECT 4u
#define QSA_JOB_NOT_FINISHED 5u

/* ObjectKind. */
#define QSA_KIND_QUEUE 0u
#define QSA_KIND_DESTINATION 1u
#define QSA_KIND_TRANSFORMATION 2u
#define QSA_KIND_FILE_ASSOC 3u
#define QSA_KIND_HOST 4u
#define QSA_KIND_JOB 5u
#define QSA_KIND_PROTOCOL 6u

/* ModOperation; any other value does nothing and gives Success. */
#define QSA_MOD_DELETE 1u
#define QSA_MOD_MODIFY 2u
#define QSA_MOD_ADD 3u /* the same as Modify: the record's Id names the key, created when missing */

/* DestinationType of a queue. */
#define QSA_DEST_IN_TURN 0u     /* in list order, the next one after a failure */
#define QSA_DEST_ROUND_ROBIN 1u /* each job starts one further along the list */
#define QSA_DEST_ALL 2u         /* every destination receives each job */
#define QSA_DEST_DYNAMIC 4u     /* chosen per job among those that SLP finds */

/* PrintOptions of a queue: banner page bits; 0 is no banner page. */
#define QSA_BANNER_TITLE 1u
#define QSA_BANNER_JOB_NAME 2u
#define QSA_BANNER_USER 4u
#define QSA_BANNER_DATE 8u
#define QSA_BANNER_COMPUTER 16u
#define QSA_BANNER_FILE 32u

#ifdef __cplusplus
enum class ResultCode : uint32_t {
  Success = QSA_SUCCESS,
  MoreData = QSA_MORE_DATA,
  Failure = QSA_FAILURE,
  BadKind = QSA_BAD_KIND,
  UnknownObject = QSA_UNKNOWN_OBJECT,
  JobNotFinished = QSA_JOB_NOT_FINISHED,
};

enum class ObjectKind : uint32_t {
  Queue = QSA_KIND_QUEUE,
  Destination = QSA_KIND_DESTINATION,
  Transformation = QSA_KIND_TRANSFORMATION,
  FileAssoc = QSA_KIND_FILE_ASSOC,
  Host = QSA_KIND_HOST,
  Job = QSA_KIND_JOB,
  Protocol = QSA_KIND_PROTOCOL,
};

enum class ModOperation : uint32_t {
  Delete = QSA_MOD_DELETE,
  Modify = QSA_MOD_MODIFY,
  Add = QSA_MOD_ADD,
};
#else
typedef uint32_t ResultCode;
typedef uint32_t ObjectKind;
typedef uint32_t ModOperation;
#endif

/* Text fields: in records that the library writes they point into the same caller buffer;
 * in records that a caller hands in they may point anywhere, and null stands for "". */

typedef struct QueueRecord {
  uint32_t Id;
  const char* Name;
  uint32_t CopyCount;       /* never 0 */
  uint32_t DestinationType; /* QSA_DEST_* */
  uint32_t PrintOptions;    /* QSA_BANNER_* bits */
  uint32_t Schedule;
  uint32_t IsDynamic;
  uint32_t Protocol;
  const char* Transformations; /* entries separated by ";" */
  const char* Destinations;    /* destination ids as eight hex digits separated by ";" */
  const char* NameValuePairs;  /* name=value items separated by ";" */
} QueueRecord;

typedef struct DestinationRecord {
  uint32_t Id;
  const char* Name;
  uint32_t Host;
  uint32_t Protocol;
  uint32_t Port; /* 0: the protocol's port */
  uint32_t IsDynamic;
  const char* NameValuePairs;
} DestinationRecord;

typedef struct HostRecord {
  uint32_t Id;
  const char* Name;
  const char* Address;
  uint32_t Timeout;
} HostRecord;

typedef struct FileAssocRecord {
  uint32_t Id;
  const char* Pattern;
  const char* Name;
  uint32_t Queue;
} FileAssocRecord;

typedef struct ProtocolRecord {
  uint32_t Id;
  const char* Name;
  const char* NameValueDefs; /* option definitions: name;label;kind;values;default;. ... */
  uint32_t Port;
} ProtocolRecord;

/* One record per form of each transformation library. */
typedef struct TxFormRecord {
  const char* DllName;
  uint32_t FormId;
  const char* FormText;
} TxFormRecord;

typedef struct JobRecord {
  uint32_t Id;
  const char* Name;
  uint32_t SubmitTime;   /* seconds since 1970-01-01 UTC */
  uint32_t CompleteTime; /* 0 until printed */
  uint32_t PrintTime;
  const char* UserName;
  const char* HostName;
  const char* FilePath;
  const char* CFFile;
  const char* DynaDest;
  const char* DynaDestAttrs;
  uint32_t CompletionStatus; /* job state in the low 12 bits, 0x1000 = has warnings */
  uint32_t QueueID;
  uint32_t HostID;
} JobRecord;

/* Job states (CompletionStatus): the state in the low 12 bits, 0x1000 when the job has
 * warnings. Printed, Failed and Cancelled are final. */
#define QSA_JOB_WARNINGS 0x1000u
#define QSA_JOB_STATE_MASK 0x0FFFu
#define QSA_JOB_STARTED 0u
#define QSA_JOB_QUEUED 1u
#define QSA_JOB_PRINTING 2u
#define QSA_JOB_PRINTED 3u
#define QSA_JOB_FAILED 4u
#define QSA_JOB_SUBMITTED 5u
#define QSA_JOB_CANCELLED 6u

/* StatusCategory of a status entry. */
#define QSA_CATEGORY_PROGRESS 0u
#define QSA_CATEGORY_WARNING 1u
#define QSA_CATEGORY_INFORMATION 2u
#define QSA_CATEGORY_DIAGNOSTIC 3u
#define QSA_CATEGORY_RESET 4u  /* the history restarts and the job is Started again */
#define QSA_CATEGORY_PROMPT 5u /* an SLP destination prompt */

/* ProgressCode: codes of Progress entries; other codes are identifiers of the status message
 * table. */
#define QSA_PROGRESS_STARTED 0u
#define QSA_PROGRESS_TRANSFORMED 1u
#define QSA_PROGRESS_SUCCEEDED 2u
#define QSA_PROGRESS_CANCELLED 3u
#define QSA_PROGRESS_FAILED 4u
#define QSA_PROGRESS_AWAITING_DESTINATION 6u

#ifdef __cplusplus
enum class JobState : uint32_t {
  Started = QSA_JOB_STARTED,
  Queued = QSA_JOB_QUEUED,
  Printing = QSA_JOB_PRINTING,
  Printed = QSA_JOB_PRINTED,
  Failed = QSA_JOB_FAILED,
  Submitted = QSA_JOB_SUBMITTED,
  Cancelled = QSA_JOB_CANCELLED,
};

enum class StatusCategory : uint32_t {
  Progress = QSA_CATEGORY_PROGRESS,
  Warning = QSA_CATEGORY_WARNING,
  Information = QSA_CATEGORY_INFORMATION,
  Diagnostic = QSA_CATEGORY_DIAGNOSTIC,
  Reset = QSA_CATEGORY_RESET,
  Prompt = QSA_CATEGORY_PROMPT,
};

enum class ProgressCode : uint32_t {
  Started = QSA_PROGRESS_STARTED,
  Transformed = QSA_PROGRESS_TRANSFORMED,
  Succeeded = QSA_PROGRESS_SUCCEEDED,
  Cancelled = QSA_PROGRESS_CANCELLED,
  Failed = QSA_PROGRESS_FAILED,
  AwaitingDestination = QSA_PROGRESS_AWAITING_DESTINATION,
};
#else
typedef uint32_t JobState;
typedef uint32_t StatusCategory;
typedef uint32_t ProgressCode;
#endif

/* Codes handled specially in any category: 77 is only announced, 216 is announced as
 * UI_NOTE_HOST_ACTIVATED, 7017 through QSA_SLP_UI_MESSAGE. */
#define QSA_STATUS_JOB_RELEASED 77u
#define QSA_STATUS_HOST_ACTIVATED 216u
#define QSA_STATUS_DESTINATION_PROMPT 7017u

/* wParam of QSA_UI_MESSAGE (broadcast; lParam the queue id for a new job, else the job id). */
#define UI_NOTE_JOB_ADDED 0u
#define UI_NOTE_REFRESH 1u
#define UI_NOTE_JOB_STATUS 2u
#define UI_NOTE_JOB_RELEASED 77u
#define UI_NOTE_HOST_ACTIVATED 88u
/* wParam of QSA_SLP_UI_MESSAGE (broadcast): the task manager's thread, then the job. */
#define SLP_NOTE_TM_THREAD 2u
#define SLP_NOTE_PICK_REQUEST 21u
/* wParam of QSA_TM_MESSAGE (posted to the task manager's main thread). */
#define TM_CMD_NEW_JOB 0u
#define TM_CMD_CANCEL_JOB 1u
#define TM_CMD_ABORT_JOB 1027u
#define TM_CMD_RETRY_HOST 1029u
#define TM_CMD_ABORT_ALL 1030u
#define TM_CMD_CANCEL_ALL 1031u

/* One entry of a job's status history as qsaGetJobStatus hands it out. (Stored, an entry is 20
 * bytes: the four numbers and the byte offset of its text in the job's text pool, 0xFFFFFFFF
 * for none.) */
typedef struct JobStatusEntry {
  uint32_t Category; /* StatusCategory */
  uint32_t Code;     /* ProgressCode or message identifier */
  uint32_t Time;     /* when it was stored, seconds since 1970-01-01 UTC */
  uint32_t Extra;    /* the host it concerns, 0 none */
  const char* Text;  /* its text (message parameters separated by CR LF), or null */
} JobStatusEntry;

/* A destination of a task-manager job record, in the order of use. */
typedef struct TMDestRecord {
  uint32_t DestID;
  uint32_t HostID;
  const char* Address; /* the host's address */
  uint32_t Timeout;    /* the host's time-out */
  uint32_t Port;       /* the destination's, else its protocol's */
  uint32_t Protocol;
  uint32_t IsDynamic;
  const char* NameValuePairs;
} TMDestRecord;

/* A pending job as the task manager fetches it: the job's and its queue's values, followed in
 * the same buffer by its destinations. */
typedef struct TMJobRecord {
  uint32_t Id;
  uint32_t SubmitTime;
  uint32_t PrintTime;
  const char* UserName;
  const char* HostName;
  const char* Name;
  const char* TempFile; /* the spool copy */
  const char* CFFile;
  const char* DynaDest;
  const char* DynaDestAttrs;
  uint32_t CopyCount;
  uint32_t DestinationType;
  uint32_t PrintOptions;
  uint32_t DestCount;
  uint32_t CompletionStatus;
  uint32_t QueueID;
  const TMDestRecord* DestEntries; /* DestCount entries, 8-byte aligned; null when none */
} TMJobRecord;

#ifdef __cplusplus
}
#endif
