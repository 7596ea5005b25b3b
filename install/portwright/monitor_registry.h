#pragma once
// The installed port monitors, as the machine registry keeps them: one key per monitor below
// "System\CurrentControlSet\Control\Print\Monitors", named by the monitor, holding the absolute
// path of its library ("Driver") and the scheme of the CUPS backend that hosts it ("Backend").
// The monitor keeps its port list in the same key.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "spoolcore/private/monitor_port.h"

namespace portwright {

inline constexpr std::string_view kMonitorsKey = spoolcore::monitor_port::kMonitorsKey;

struct InstalledMonitor {
  std::string name;  // as the key is named
  std::filesystem::path library;
  std::string backend;
};

std::string monitor_key(std::string_view name);

std::vector<InstalledMonitor> installed_monitors(std::error_code& ec);

// The installed monitor of exactly that name (ignoring case).
[[nodiscard]] std::optional<InstalledMonitor> find_monitor(std::string_view name, std::error_code& ec);

// file_exists when a monitor of that name is installed.
[[nodiscard]] std::error_code record_monitor(const InstalledMonitor& monitor);

// Names another library and backend for a recorded monitor; its port list stays.
[[nodiscard]] std::error_code update_monitor(const InstalledMonitor& monitor);

[[nodiscard]] std::error_code forget_monitor(std::string_view name);

}  // namespace portwright
