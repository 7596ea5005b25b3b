#pragma once
/*
 * libspoolcore.so: the library through which every Pellanor program reads and writes the
 * configuration (queues, destinations, hosts, file associations, protocols, transformations)
 * and the jobs. Plain C functions with undecorated names; every record buffer is owned by the
 * caller; texts are single-byte texts with a terminating NUL.
 *
 * Caller-owned buffers: call once with no buffer and size 0 to learn the size needed (result
 * MoreData, or Success with count 0 when there is nothing), then again with a buffer of that
 * size. Records are written one after another from the start of the buffer; their texts are
 * copied downward from the end of the buffer and each text field points at its copy.
 *
 * Records keep the order of their fields; numbers are 32-bit, text fields are pointers, so a
 * record's size is sizeof the record.
 */

#include <stdint.h>

#if defined(SPOOLCORE_BUILDING)
#define SPOOLCORE_API __attribute__((visibility("default")))
#else
#define SPOOLCORE_API
#endif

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
#define QSA_MORE_DATA 1u        /* the caller's buffer is too small; the needed size has been stored */
#define QSA_FAILURE 2u
#define QSA_BAD_KIND 3u         /* the kind is not allowed for this function */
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

/* Jobs. A new job gets a private copy of the file in the spool folder (Failure, and no job,
 * when it cannot be made), is announced with QSA_UI_MESSAGE / UI_NOTE_JOB_ADDED (also when
 * no job was created) and wakes or starts the task manager. */
SPOOLCORE_API ResultCode qsaAddJobEx(const char* file_path, uint32_t queue_id, const char* document_name);
SPOOLCORE_API ResultCode qsaAddJob(const char* file_path, uint32_t queue_id);
/* Creates the job and records it as Failed with the text at once; neither announces the new
 * job nor wakes the task manager. Always Success. */
SPOOLCORE_API ResultCode qsaAddJobErr(const char* file_path, uint32_t queue_id, const char* document_name,
                                      const char* text);
/* A finished job (Printed, Failed or Cancelled) with its spool copy: Success, UnknownObject,
 * JobNotFinished, or Failure when its key could not be removed. */
SPOOLCORE_API ResultCode qsaDeleteJob(uint32_t job_id);
/* The job's SLP destination text; its attributes too when the low 8 bits of the flag are not
 * 0. Always Success. */
SPOOLCORE_API ResultCode qsaSetJobDynamic(uint32_t job_id, const char* destination, uint32_t attributes_flag,
                                          const char* attributes);
/* Copies the job's SLP destination text with its NUL when it fits; its length, or 0. */
SPOOLCORE_API uint32_t qsaGetJobDynamic(uint32_t job_id, char* buffer, uint32_t size);

/* Records a status entry (text may be null), moves the job's state and announces the change.
 * Success, also for an id that names no job (nothing is stored); Failure when the entry could
 * not be written (nothing is stored and nothing is announced). */
SPOOLCORE_API ResultCode qsaSetJobStatus(uint32_t job_id, uint32_t extra, StatusCategory category, uint32_t code,
                                         const char* text);
/* The job's history: `count` JobStatusEntry records from the start of the buffer, followed by
 * their texts. Success with size 0 and count 0 for a job without history or no such job. */
SPOOLCORE_API ResultCode qsaGetJobStatus(uint32_t job_id, void* buffer, uint32_t size, uint32_t* needed,
                                         uint32_t* count);
/* Restarts the job's history (Reset entry for the host) and wakes or starts the task manager. */
SPOOLCORE_API ResultCode qsaReprintJob(uint32_t job_id, uint32_t host_id);
/* Marks the job Cancelled and tells the running task manager to drop it. */
SPOOLCORE_API ResultCode qsaCancelJob(uint32_t job_id);
/* Records Information 1 for the job; always Success. */
SPOOLCORE_API ResultCode qsaDoTxformations(uint32_t ignored, uint32_t job_id);

/* Task-manager job records: every pending job (qsaTMGetJobs; a job that cannot be built, such
 * as one whose queue is gone, is left out) or one job in any state (qsaTMGetJob: UnknownObject
 * with needed 0xFFFFFFFF when there is no such job, Failure when it cannot be built). Records
 * from the buffer's start, each job's destinations and texts from its end. Building the record
 * of a round-robin queue's job advances the queue's position. */
SPOOLCORE_API ResultCode qsaTMGetJobs(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
SPOOLCORE_API ResultCode qsaTMGetJob(uint32_t job_id, void* buffer, uint32_t size, uint32_t* needed);

/* Library frame and process state. */
SPOOLCORE_API ResultCode qsaInitialize(uint32_t interface_version);
SPOOLCORE_API ResultCode qsaDeInitialize(void);
/* 1 when a user identity is now set, 0 when it is cleared (null, "", or a text that is not a
 * user SID). While set, every object lives in that user's hive. */
SPOOLCORE_API uint8_t qsaSetUserSid(const char* sid);
/* The installation folder, or "" (always NUL-terminated; "" when it does not fit). */
SPOOLCORE_API ResultCode qsaGetBasePath(char* buffer, uint32_t size);
SPOOLCORE_API ResultCode qsaGetTMMessage(uint32_t* message);
SPOOLCORE_API ResultCode qsaGetUIMessage(uint32_t* message);
SPOOLCORE_API ResultCode qsaGetSLPMessage(uint32_t* message);
SPOOLCORE_API ResultCode qsaGetDoSetupWizMessage(uint32_t* message);
SPOOLCORE_API ResultCode qsaGetDoVPWizMessage(uint32_t* message);
SPOOLCORE_API ResultCode qsaTrace(void);
/* Shows the library's error box for the last system error; returns 1. */
SPOOLCORE_API int32_t qsaDbgError(const char* place);

/* Enumerations: buffer or null, its size, out needed size, out count. */
SPOOLCORE_API ResultCode qsaEnumQueues(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
SPOOLCORE_API ResultCode qsaEnumDestinations(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
SPOOLCORE_API ResultCode qsaEnumTxformations(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
SPOOLCORE_API ResultCode qsaEnumFileAssocs(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
SPOOLCORE_API ResultCode qsaEnumHosts(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
SPOOLCORE_API ResultCode qsaEnumProtocols(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
SPOOLCORE_API ResultCode qsaEnumJobs(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count);

/* Changes: Delete removes the key named by id; Modify and Add write the object named by the
 * record's Id (the id argument is not used). */
SPOOLCORE_API ResultCode qsaModQueue(uint32_t id, const QueueRecord* record, ModOperation operation);
SPOOLCORE_API ResultCode qsaModDestination(uint32_t id, const DestinationRecord* record, ModOperation operation);
SPOOLCORE_API ResultCode qsaModFileAssoc(uint32_t id, const FileAssocRecord* record, ModOperation operation);
SPOOLCORE_API ResultCode qsaModHost(uint32_t id, const HostRecord* record, ModOperation operation);

/* A new identifier for a queue, destination, file association or host; BadKind otherwise. */
SPOOLCORE_API ResultCode qsaGetNewIdent(ObjectKind kind, uint32_t* id);

/* Lends the library's own object (a spoolcore::RegQueue, RegDestination, RegHost, RegProtocol
 * or RegJob, see spoolcore/store/lent_objects.h), or null. It stays the library's and is valid
 * until the next call that reloads objects, a successful Modify or Add, or qsaDeInitialize. */
SPOOLCORE_API const void* qsaFindObject(ObjectKind kind, uint32_t id);

/* The task manager (TargetDir/jobwarden). A process counts as the task manager only when it
 * runs exactly TargetDir/<TMExeName> (default "jobwarden", a bare file name) as the user the
 * library works for: the user identity of qsaSetUserSid, else this process's user. */
/* 1 and the process id when the task manager runs; 0 (out untouched) otherwise. */
SPOOLCORE_API int32_t qsaIsTMRunning(uint32_t* process_id);
/* 1 and the process id when a process of the library's user runs TargetDir/<image_name>;
 * 0 otherwise, also for a name that is not a bare file name. */
SPOOLCORE_API int32_t qsaEnumProcs(uint32_t* process_id, const char* image_name);
/* Starts the task manager when it does not run; always Success. */
SPOOLCORE_API ResultCode qsaStartupTM(void);
/* Starts TargetDir/jobwarden (a second instance ends at once); always Success, failures show
 * the library's error box. While a user identity is set the user's SID is passed as the one
 * argument "{<SID>}", and the program runs as that user: as the credentials of
 * qsaSetTaskManImpersonation when set, else as the identity's user, never as the caller's own
 * user. Nothing starts when TargetDir is empty or not absolute. */
SPOOLCORE_API ResultCode qsaStartupTMHKLM(void);
/* The credentials that every start of the task manager uses: `credentials` points to a
 * platform::identity::Credentials (platform/identity/credentials.h) of the caller, of which the
 * library keeps a copy until the next call; null clears it. Returns 1. */
SPOOLCORE_API int32_t qsaSetTaskManImpersonation(const void* credentials);
/* The task manager tells the library of its own process its main thread id; Success. */
SPOOLCORE_API ResultCode qsaSetTMHwnd(uint32_t thread_id);

/* Transformations: Success and the number of entries of the Transformations list of the job's
 * queue, or UnknownObject (count untouched) when the job or its queue is not found. */
SPOOLCORE_API ResultCode qsaHasTxformations(uint32_t job_id, uint32_t* count);

/* Printer map: the queue id of a printer, 0 when it has none. The current user's map when no
 * user identity is set and use_current_user is non-zero, else the map of the SID's hive. */
SPOOLCORE_API uint32_t qsaGetSidQidFromPrinter(const char* sid, const char* printer_name, int32_t use_current_user);
/* The port monitor's port name in the machine hive: 1 when stored / copied, 0 otherwise. A
 * buffer of n bytes takes names of up to n - 2 characters. */
SPOOLCORE_API int32_t qsaSetPortNm(const char* port_name);
SPOOLCORE_API int32_t qsaGetPortNm(char* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif
