#pragma once
// Binding a CUPS printer to the port monitor's port and mapping it to a queue. The printer's
// device URI becomes our backend's and its policy ours (only with it does CUPS check who
// printed, so only then does the backend print), in one request; its earlier URI and policy
// are kept inside the URI ("?was=...&policy=...") so that the installation's remover can give
// them back. The user's Printer Map records the queue, under the printer's name (its
// description, else its queue name).

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "platform/spooler/spooler.h"

namespace deskpane {

// The port's name as the library reads it; nothing when it is missing or not a plain name
// (letters, digits, ".", "_" and "-"), so that no printer is bound to an empty or garbage port.
[[nodiscard]] std::optional<std::string> read_port_name();

// The device URI that binds `printer` to `port`. A printer already on one of our ports keeps
// the device and policy it had before that.
std::string bound_device_uri(const platform::spooler::PrinterInfo& printer, const std::string& port);

enum class BindResult { Bound, NoRights, Failed };
[[nodiscard]] BindResult bind_printer_to_port(const platform::spooler::PrinterInfo& printer, const std::string& port,
                                              std::error_code& ec);

// The Printer Map value for the printer; false when the key cannot be written.
[[nodiscard]] bool write_printer_map(const std::string& printer_name, std::uint32_t queue);

}  // namespace deskpane
