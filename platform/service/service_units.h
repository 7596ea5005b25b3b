#pragma once
// What a service is to the service managers: the SysV script name, and the systemd units that
// make it up. A unit name from configuration becomes an argument of the service manager, so
// only plain unit names are taken: nothing that could read as an option or a path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::service {

struct Service {
  std::string name;                      // SysV script name, e.g. "cups"
  std::vector<std::string> stop_units;   // systemd units stopped together; the first is the main one
  std::vector<std::string> start_units;  // systemd units started, in this order
  bool operator==(const Service&) const = default;
};

// The print spooler: the CUPS scheduler with its socket and path activation.
Service print_spooler();

// A service of one systemd unit, "name" or "name.service"; nothing for a name that is empty,
// too long, begins with '-' or '.', or holds anything but letters, digits and "_.@:-".
[[nodiscard]] std::optional<Service> service_of_unit(std::string_view unit);

}  // namespace platform::service
