#pragma once
/* The functions of libspoolcore.so, each with what it does; the values they take and give are
 * in spoolcore/spoolcore_types.h. */

#include <stdint.h>

#include "spoolcore/spoolcore_types.h"

#if defined(SPOOLCORE_BUILDING)
#define SPOOLCORE_API __attribute__((visibility("default")))
#else
#define SPOOLCORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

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
