#pragma once
/*
 * libportcatcher.so: the port monitor. It offers one port, "Pella"; every document printed to
 * a printer on that port becomes a job of the Pellanor queue to which the printing user mapped
 * that printer. The CUPS backend "pellanor" loads it and drives its function table for each
 * document.
 *
 * Texts are UTF-8; a text that is not valid UTF-8 is refused. Functions return 1 (true) or
 * 0 (false); where they fail they set errno: ERANGE when a buffer is too small (the size
 * needed is stored), EINVAL for an unknown level.
 */

#include <stdint.h>

#if defined(PORTCATCHER_BUILDING)
#define PORTCATCHER_API __attribute__((visibility("default")))
#else
#define PORTCATCHER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t MonitorBool;
typedef void* PortHandle;

/* Port enumeration, levels 1 and 2: entries from the start of the buffer, their texts
 * copied downward from its end. */
typedef struct PORT_INFO_1 {
  const char* pName;
} PORT_INFO_1;

typedef struct PORT_INFO_2 {
  const char* pPortName;
  const char* pMonitorName;
  const char* pDescription;
  uint32_t fPortType;
  uint32_t Reserved;
} PORT_INFO_2;

/* What StartDocPort is told of a document; the name is the first member of both. */
typedef struct DOC_INFO_1 {
  const char* pDocName;
  const char* pOutputFile;
  const char* pDatatype;
} DOC_INFO_1;

typedef struct DOC_INFO_2 {
  const char* pDocName;
  const char* pOutputFile;
  const char* pDatatype;
  uint32_t dwMode;
  uint32_t JobId;
} DOC_INFO_2;

typedef struct MONITOR {
  MonitorBool (*pfnEnumPorts)(const char* server, uint32_t level, uint8_t* buffer, uint32_t size, uint32_t* needed,
                              uint32_t* count);
  MonitorBool (*pfnOpenPort)(const char* port_name, PortHandle* handle);
  void* pfnOpenPortEx;
  MonitorBool (*pfnStartDocPort)(PortHandle port, const char* printer_name, uint32_t job_id, uint32_t level,
                                 const void* document_info);
  MonitorBool (*pfnWritePort)(PortHandle port, const uint8_t* data, uint32_t size, uint32_t* written);
  MonitorBool (*pfnReadPort)(PortHandle port, uint8_t* buffer, uint32_t size, uint32_t* read);
  MonitorBool (*pfnEndDocPort)(PortHandle port);
  MonitorBool (*pfnClosePort)(PortHandle port);
  MonitorBool (*pfnAddPort)(const char* server, void* window, const char* monitor_name);
  MonitorBool (*pfnAddPortEx)(const char* server, uint32_t level, uint8_t* buffer, const char* monitor_name);
  MonitorBool (*pfnConfigurePort)(const char* server, void* window, const char* port_name);
  MonitorBool (*pfnDeletePort)(const char* server, void* window, const char* port_name);
  void* pfnGetPrinterDataFromPort;
  void* pfnSetPortTimeOuts;
  void* pfnXcvOpenPort;
  void* pfnXcvDataPort;
  void* pfnXcvClosePort;
} MONITOR;

typedef struct MONITOREX {
  uint32_t dwMonitorSize; /* sizeof(MONITOR) */
  MONITOR Monitor;
} MONITOREX;

/* The function table. `registry_root` names the key below HKEY_LOCAL_MACHINE where the port
 * list is kept (the monitor's own key, spoolcore::monitor_port::kMonitorKey, when its host follows
 * the usual layout); the ports are loaded from it. Never fails. */
PORTCATCHER_API MONITOREX* InitializePrintMonitor(const char* registry_root);
/* The wrong entry for this monitor: tells so and does nothing else. */
PORTCATCHER_API MonitorBool InitializeMonitorEx(const char* registry_root, MONITOR* monitor);

#ifdef __cplusplus
}
#endif
