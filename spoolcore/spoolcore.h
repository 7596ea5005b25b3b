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

#ifdef __cplusplus
enum class ResultCode : uint32_t {
  Success = 0,
  MoreData = 1,        /* the caller's buffer is too small; the needed size has been stored */
  Failure = 2,
  BadKind = 3,         /* the kind is not allowed for this function */
  UnknownObject = 4,
  JobNotFinished = 5,
};

enum class ObjectKind : uint32_t {
  Queue = 0,
  Destination = 1,
  Transformation = 2,
  FileAssoc = 3,
  Host = 4,
  Job = 5,
  Protocol = 6,
};

/* Any other value does nothing and gives Success. */
enum class ModOperation : uint32_t {
  Delete = 1,
  Modify = 2,
  Add = 3, /* the same as Modify: the record's Id names the key, created when missing */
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
  uint32_t DestinationType; /* 0 in turn with fail-over, 1 round robin, 2 all, 4 dynamic (SLP) */
  uint32_t PrintOptions;    /* banner bits: 1 title, 2 job name, 4 user, 8 date, 16 computer, 32 file */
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

/* Lends the library's own object (a spoolcore::RegQueue, RegDestination, RegHost or
 * RegProtocol, see spoolcore/reg_*.h), or null. It stays the library's and is valid until the
 * next call that reloads objects, a successful Modify or Add, or qsaDeInitialize. */
SPOOLCORE_API const void* qsaFindObject(ObjectKind kind, uint32_t id);

#ifdef __cplusplus
}
#endif
