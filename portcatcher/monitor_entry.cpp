// The monitor's entry points and its port management: the function table, EnumPorts,
// AddPort, AddPortEx, ConfigurePort, DeletePort and ReadPort.

#include <cerrno>
#include <mutex>

#include "platform/msgbox/msgbox.h"
#include "platform/spooler/spool_file.h"
#include "portcatcher/job_capture.h"
#include "portcatcher/monitor_state.h"
#include "portcatcher/port_enum.h"
#include "portcatcher/port_registry.h"
#include "portcatcher/portcatcher.h"
#include "spoolcore/private/monitor_port.h"
#include "spoolcore/spoolcore.h"

namespace portcatcher {
namespace {

namespace msgbox = platform::msgbox;

// The list is read under the monitor lock, and the invalid-level box is shown only after that lock
// is released, so a waiting box blocks no other port call.
MonitorBool EnumPorts(const char*, uint32_t level, uint8_t* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  uint32_t needed_size = 0, entries = 0;
  EnumResult result;
  {
    MonitorState& state = monitor_state();
    std::lock_guard lock(state.lock);
    result = enum_port_info(state.ports, level, buffer, size, needed_size, entries);
  }
  // `needed` is stored even when the buffer is too small, so the caller can call again with that
  // size.
  if (needed) *needed = needed_size;
  if (count) *count = entries;
  if (result == EnumResult::BufferTooSmall) errno = ERANGE;
  if (result == EnumResult::InvalidLevel) {
    msgbox::show({"invalid level", "Error", msgbox::Icon::None, msgbox::Buttons::Ok});
    errno = EINVAL;
  }
  return result == EnumResult::Ok;
}

// The port is added only when the list is empty, so with a port already present nothing changes.
// The list is still written to the registry, and the call always returns 1.
MonitorBool AddPort(const char*, void*, const char*) {
  MonitorState& state = monitor_state();
  std::lock_guard lock(state.lock);
  (void)state.ports.add_port_if_empty(spoolcore::monitor_port::kPortName, 0);
  qsaSetPortNm(spoolcore::monitor_port::kPortName);
  save_ports(state.ports, state.registry_root);
  return 1;
}

// AddPortEx and ReadPort: nothing to do, and nothing read.
MonitorBool AddPortEx(const char*, uint32_t, uint8_t*, const char*) { return 1; }
MonitorBool ReadPort(PortHandle, uint8_t*, uint32_t, uint32_t* read) {
  if (read) *read = 0;
  return 1;
}

MonitorBool ConfigurePort(const char*, void*, const char*) {
  msgbox::show({spoolcore::monitor_port::kMonitorName, "This port cannot be configured.", msgbox::Icon::None,
                msgbox::Buttons::Ok});
  return 1;
}

// The registry is rewritten only when a record matched; a null or unknown name still returns 1. A
// removed port that is still held open stays usable until its last ClosePort.
MonitorBool DeletePort(const char*, void*, const char* port_name) {
  MonitorState& state = monitor_state();
  std::lock_guard lock(state.lock);
  if (port_name && state.ports.remove_port(port_name)) save_ports(state.ports, state.registry_root);
  return 1;
}

// Entries follow the member order of MONITOR. The null ones are OpenPortEx and the five trailing
// functions.
MONITOREX g_table = {
    sizeof(MONITOR),
    {EnumPorts, OpenPort, nullptr, StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort, AddPort, AddPortEx,
     ConfigurePort, DeletePort, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace
}  // namespace portcatcher

extern "C" {

PORTCATCHER_API MONITOREX* InitializePrintMonitor(const char* registry_root) {
  using namespace portcatcher;
  MonitorState& state = monitor_state();
  std::lock_guard lock(state.lock);
  // A null root becomes empty. load_ports adds names only to an empty list, and the list is made
  // holding its first port, so loading changes it only once that port has been deleted.
  state.registry_root = registry_root ? registry_root : "";
  state.temp_folder = platform::spooler::temporary_folder();
  load_ports(state.ports, state.registry_root);
  return &g_table;
}

PORTCATCHER_API MonitorBool InitializeMonitorEx(const char*, MONITOR*) {
  namespace msgbox = platform::msgbox;
  msgbox::show({"Pellanor", "Port Monitor build conflict with InitializeMonitorEx call.", msgbox::Icon::Warning,
                msgbox::Buttons::Ok});
  return 1;
}

}  // extern "C"
