#pragma once
// Device URIs of a backend's ports: "<scheme>:/<port>", and, for a printer that was bound to
// the port from another device, "<scheme>:/<port>?was=<that device's URI, percent-encoded>"
// so that unbinding can give the printer its device back; "&policy=<its operation policy>"
// follows when binding changed the printer's policy, which unbinding puts back too.

#include <optional>
#include <string>
#include <string_view>

namespace platform::spooler {

struct PortUri {
  std::string port;
  std::string previous;         // the device URI the printer had before, or ""
  std::string previous_policy;  // the printer-op-policy it had before, or "" (not changed)
};

std::string port_device_uri(std::string_view scheme, std::string_view port, std::string_view previous = {},
                            std::string_view previous_policy = {});

// The port of a device URI of that scheme (compared ignoring case), with the previous URI and
// policy decoded; nothing for another scheme or a URI that is not of this form.
[[nodiscard]] std::optional<PortUri> parse_port_uri(std::string_view scheme, std::string_view uri);

}  // namespace platform::spooler
