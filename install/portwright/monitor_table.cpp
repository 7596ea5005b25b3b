/*
 * Loads an installed monitor's library and calls its port functions. load refuses a library whose
 * path fails the roots-alone check, loads it as an installed plugin and calls its
 * InitializePrintMonitor with the monitor's registry key. It keeps the loaded library beside the
 * MONITOR table that call returned. ports, add_port and delete_port turn a false return of the
 * table's functions into an error through errno.
 */
#include "install/portwright/monitor_table.h"

#include <cerrno>
#include <vector>

#include "platform/dynlib/installed_plugin.h"
#include "platform/files/roots_alone.h"

namespace portwright {
namespace {

// A failing function that left errno at zero still gives an error, EIO.
std::error_code failure() { return {errno ? errno : EIO, std::generic_category()}; }

}  // namespace

std::optional<MonitorTable> MonitorTable::load(const InstalledMonitor& monitor, std::string& error) {
  if (std::string problem = platform::files::why_not_roots_alone(monitor.library); !problem.empty()) {
    error = "the monitor's library is refused: " + problem;
    return std::nullopt;
  }
  auto library = platform::dynlib::load_installed_plugin(monitor.library.parent_path(),
                                                         monitor.library.filename().string(), error);
  if (!library) return std::nullopt;
  auto initialize = library->function<MONITOREX*(const char*)>("InitializePrintMonitor", &error);
  if (!initialize) return std::nullopt;
  const MONITOREX* table = (**initialize)(monitor_key(monitor.name).c_str());
  // A table whose declared size is smaller than MONITOR is refused, as it may lack the port
  // functions called here.
  if (table == nullptr || table->dwMonitorSize < sizeof(MONITOR)) {
    error = "the monitor's library gives no function table";
    return std::nullopt;
  }
  return MonitorTable(std::move(*library), &table->Monitor, monitor.name);
}

std::vector<std::string> MonitorTable::ports(std::error_code& ec) const {
  std::vector<std::string> names;
  uint32_t needed = 0, count = 0;
  errno = 0;
  // The first call only asks for the size: success with no buffer means there are no ports, and
  // only ERANGE means the needed byte count is in needed.
  if (table_->pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count)) return names;  // none
  if (errno != ERANGE) {
    ec = failure();
    return names;
  }
  std::vector<uint8_t> buffer(needed);
  if (!table_->pfnEnumPorts(nullptr, 1, buffer.data(), needed, &needed, &count)) {
    ec = failure();
    return names;
  }
  const auto* entries = reinterpret_cast<const PORT_INFO_1*>(buffer.data());
  for (uint32_t i = 0; i < count; ++i) names.emplace_back(entries[i].pName ? entries[i].pName : "");
  ec.clear();
  return names;
}

std::error_code MonitorTable::add_port() const {
  errno = 0;
  return table_->pfnAddPort(nullptr, nullptr, name_.c_str()) ? std::error_code() : failure();
}

std::error_code MonitorTable::delete_port(std::string_view port) const {
  errno = 0;
  return table_->pfnDeletePort(nullptr, nullptr, std::string(port).c_str()) ? std::error_code() : failure();
}

}  // namespace portwright
