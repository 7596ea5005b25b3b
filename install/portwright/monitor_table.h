#pragma once
// An installed monitor's own function table, for its ports: the library recorded for it is
// loaded (only when it and every folder above it are root's alone) and initialised with its
// registry key, as the backend that hosts it does, and its port functions are called.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "install/portwright/monitor_registry.h"
#include "platform/dynlib/library.h"
#include "portcatcher/portcatcher.h"

namespace portwright {

class MonitorTable {
 public:
  // The monitor's table, or nothing with the reason in `error`.
  [[nodiscard]] static std::optional<MonitorTable> load(const InstalledMonitor& monitor, std::string& error);

  std::vector<std::string> ports(std::error_code& ec) const;
  [[nodiscard]] std::error_code add_port() const;
  std::error_code delete_port(std::string_view port) const;
  const std::string& monitor_name() const { return name_; }

 private:
  MonitorTable(platform::dynlib::Library library, const MONITOR* table, std::string name)
      : library_(std::move(library)), table_(table), name_(std::move(name)) {}
  platform::dynlib::Library library_;
  const MONITOR* table_;
  std::string name_;
};

}  // namespace portwright
