#pragma once
// Binding a CUPS printer to the port monitor's port and mapping it to a queue. The printer's
// device URI becomes our backend's, with its earlier URI kept inside ("?was=...") so that the
// installation's remover can give it back; the user's Printer Map records the queue, under
// the printer's name (its description, else its queue name).

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "platform/spooler/spooler.h"

namespace deskpane {

inline constexpr const char* kBackendScheme = "pellanor";

// The port's name as the library reads it; nothing when it is missing or not a plain name
// (letters, digits, ".", "_" and "-"), so that no printer is bound to an empty or garbage port.
std::optional<std::string> ReadPortName();

// The device URI that binds `printer` to `port`. A printer already on one of our ports keeps
// the device it had before that.
std::string BoundDeviceUri(const platform::spooler::PrinterInfo& printer, const std::string& port);

enum class BindResult { Bound, NoRights, Failed };
BindResult BindPrinterToPort(const platform::spooler::PrinterInfo& printer, const std::string& port,
                             std::error_code& ec);

// The Printer Map value for the printer; false when the key cannot be written.
bool WritePrinterMap(const std::string& printer_name, std::uint32_t queue);

}  // namespace deskpane
