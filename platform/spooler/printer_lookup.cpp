// A printer by the name that users see: its description, else its queue name.

#include "platform/spooler/spooler.h"

namespace platform::spooler {

std::string printer_name_of(const PrinterInfo& printer) {
  return printer.description.empty() ? printer.queue : printer.description;
}

std::optional<PrinterInfo> find_printer(Spooler& spooler, std::string_view name, std::error_code& ec) {
  auto printers = spooler.printers(ec);
  if (ec) return std::nullopt;
  for (const auto& printer : printers)
    if (printer_name_of(printer) == name) return printer;
  for (const auto& printer : printers)
    if (printer.queue == name) return printer;
  return std::nullopt;
}

}  // namespace platform::spooler
