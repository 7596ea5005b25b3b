/*
 * Reads the port monitor's port name, builds and sets a printer's device URI on that port with the
 * backend's policy, and records the chosen queue in the user's Printer Map key. The printer
 * wizard's finish calls these in that order: the port name, then the bind, then the map.
 */
#include "deskpane/printer_wizard/printer_binding.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/registry/registry.h"
#include "platform/spooler/cups_spooler.h"
#include "platform/spooler/port_uri.h"
#include "platform/spooler/printer_admin.h"
#include "spoolcore/private/monitor_port.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

using spoolcore::monitor_port::kBackendScheme;
using spoolcore::monitor_port::kPrinterPolicy;

bool plain_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
  });
}

}  // namespace

std::optional<std::string> read_port_name() {
  // The buffer is zero-filled, and a return of 0 from qsaGetPortNm is taken as no name read; the
  // string stops at the first NUL.
  std::array<char, 26> buffer{};
  if (qsaGetPortNm(buffer.data(), std::uint32_t(buffer.size())) == 0) return std::nullopt;
  std::string name(buffer.data());
  if (!plain_name(name)) return std::nullopt;
  return name;
}

std::string bound_device_uri(const platform::spooler::PrinterInfo& printer, const std::string& port) {
  // A printer already on our backend keeps the earlier URI and policy carried in its current URI,
  // so binding twice does not record our own URI as the one to give back.
  if (const auto ours = platform::spooler::parse_port_uri(kBackendScheme, printer.device_uri))
    return platform::spooler::port_device_uri(kBackendScheme, port, ours->previous, ours->previous_policy);
  // Our own policy is never kept as the earlier one; any other policy is.
  const std::string earlier_policy = printer.op_policy == kPrinterPolicy ? std::string() : printer.op_policy;
  return platform::spooler::port_device_uri(kBackendScheme, port, printer.device_uri, earlier_policy);
}

BindResult bind_printer_to_port(const platform::spooler::PrinterInfo& printer, const std::string& port,
                                std::error_code& ec) {
  ec = platform::spooler::set_device_uri(printer.queue, bound_device_uri(printer, port), kPrinterPolicy);
  if (!ec) return BindResult::Bound;
  // Any other error is Failed, and ec keeps the cause for the message.
  return platform::spooler::refused_for_rights(ec) ? BindResult::NoRights : BindResult::Failed;
}

bool write_printer_map(const std::string& printer_name, std::uint32_t queue) {
  namespace reg = platform::registry;
  reg::RegKey map;
  const std::string path = spoolcore::store_keys::product_path(spoolcore::store_keys::kPrinterMap);
  if (reg::create_key(reg::RootKey::CurrentUser, path, map) != reg::Status::Ok) return false;
  return map.set_dword(printer_name, queue) == reg::Status::Ok;
}

}  // namespace deskpane
