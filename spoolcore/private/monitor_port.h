#pragma once
// The port monitor and its port as every program that installs, hosts or binds printers to
// them knows them: the monitor's name, its library and its key in the machine registry (where
// it keeps its port list); the port's name, which the monitor stores as PortName (store_keys.h)
// when its port is added; the scheme of the device URIs that lead to it ("pellanor:/Pella"),
// which is also the file name of the CUPS backend that hosts the monitor; and the CUPS policy
// of the printers on it. The monitor and its backend, the installation tools and the
// management program's printer wizard all read them here. Header only: nothing here is linked.

#include <array>
#include <cstddef>

namespace spoolcore::monitor_port {

inline constexpr char kMonitorName[] = "Pellanor Virtual Monitor";
inline constexpr char kMonitorLibrary[] = "libportcatcher.so";
// Below HKEY_LOCAL_MACHINE: one key per installed monitor, named by the monitor.
inline constexpr char kMonitorsKey[] = "System\\CurrentControlSet\\Control\\Print\\Monitors";

// parent, a backslash and name, NUL-terminated, built at compile time.
template <std::size_t ParentSize, std::size_t NameSize>
constexpr std::array<char, ParentSize + NameSize> key_below(const char (&parent)[ParentSize],
                                                            const char (&name)[NameSize]) {
  std::array<char, ParentSize + NameSize> key{};
  for (std::size_t at = 0; at + 1 < ParentSize; ++at) key[at] = parent[at];
  key[ParentSize - 1] = '\\';
  for (std::size_t at = 0; at < NameSize; ++at) key[ParentSize + at] = name[at];
  return key;
}

// The monitor's own key, which holds its port list: use kMonitorKey.data().
inline constexpr auto kMonitorKey = key_below(kMonitorsKey, kMonitorName);

inline constexpr char kPortName[] = "Pella";
inline constexpr char kBackendScheme[] = "pellanor";
// Printing on the port needs a valid local user; the scheduler's configuration must define it.
inline constexpr char kPrinterPolicy[] = "pellanor";

}  // namespace spoolcore::monitor_port
