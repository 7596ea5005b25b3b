/*
 * Carries out cPrntrUtils' printer work against CUPS, where a driver is only a CUPS model. A new
 * printer gets a queue name unique among the existing queues, the given name as its description,
 * and a device on the backend's port under kPrinterPolicy. An existing printer with the name is
 * adopted only when its device parses as the backend's port. Every failure passes through
 * ShowPrinterUtilsError, which shows it and returns the HRESULT.
 */
#include "install/devlister/printer_utils.h"

#include <string>
#include <vector>

#include "install/devlister/driver_models.h"
#include "install/devlister/printer_naming.h"
#include "install/portwright/install_error.h"
#include "install/portwright/name_match.h"
#include "install/portwright/policy_check.h"
#include "platform/spooler/cups_spooler.h"
#include "platform/spooler/port_uri.h"
#include "platform/spooler/printer_admin.h"
#include "spoolcore/private/monitor_port.h"

namespace devlister {
namespace {

namespace com = platform::com;
namespace spooler = platform::spooler;
using portwright::hresult_of;
using spoolcore::monitor_port::kBackendScheme;
using spoolcore::monitor_port::kPrinterPolicy;

// Win32 error numbers under the 0x80070000 HRESULT prefix; for example, 1797 gives 0x80070705.
constexpr com::HRESULT kUnknownDriver = com::make_hresult(0x80070000 | 1797);
constexpr com::HRESULT kInvalidPrinterName = com::make_hresult(0x80070000 | 1801);
constexpr com::HRESULT kPrinterExists = com::make_hresult(0x80070000 | 1802);

// The queue, description or both of a printer have that name.
bool has_name(const spooler::PrinterInfo& printer, std::string_view name) {
  // Either field is enough: a printer with queue "Office_2" and description "Office" matches
  // "Office".
  return portwright::names_match(name, printer.queue) || portwright::names_match(name, printer.description);
}

bool plain_port(std::string_view port) {
  // A port is 1 to 51 bytes with no blank, control byte, DEL, or any of '/', '?', '#', '%' and
  // '\\', because it is placed into the device URI.
  if (port.empty() || port.size() > kPortNameBytes) return false;
  for (unsigned char c : port)
    if (c <= ' ' || c == 127 || c == '/' || c == '?' || c == '#' || c == '%' || c == '\\') return false;
  return true;
}

constexpr const char* kAddOperation = "AddPrinter() in cPrntrUtils...";

// A refused request that gave the printer our policy: the failure, with what to run when the
// scheduler has not read the policy.
HRESULT show_add_failure(std::string_view queue, std::error_code failed) {
  std::string detail = std::string(queue) + ": " + failed.message();
  // The hint is added only when unloaded_policy_cause gives a non-empty text for this error.
  if (const std::string cause = portwright::unloaded_policy_cause(failed); !cause.empty())
    detail += "; " + cause + ", then run this again";
  return CPrntrUtils::ShowPrinterUtilsError(kAddOperation, hresult_of(failed), detail);
}

// A printer of that name exists. One on our port (left stopped by a removal, or set up again
// after a reinstallation) is taken as it is: on the port, with our policy, enabled and
// accepting, its earlier device still known. One on another device is not ours to change.
HRESULT adopt_printer(const spooler::PrinterInfo& printer, std::string_view port) {
  // Only a device URI that parses under the backend's scheme counts as ours. Any other device
  // leaves the printer untouched and reports kPrinterExists.
  const auto bound = spooler::parse_port_uri(kBackendScheme, printer.device_uri);
  if (!bound)
    return CPrntrUtils::ShowPrinterUtilsError(kAddOperation, kPrinterExists, spooler::printer_name_of(printer));
  // The parsed earlier device and policy are carried into the new URI, so adoption keeps what the
  // printer was bound to before.
  const std::string uri = spooler::port_device_uri(kBackendScheme, port, bound->previous, bound->previous_policy);
  if (auto failed = spooler::set_device_uri(printer.queue, uri, kPrinterPolicy))
    return show_add_failure(printer.queue, failed);
  return com::S_OK;
}

}  // namespace

HRESULT CPrntrUtils::ShowPrinterUtilsError(std::string_view operation, HRESULT hr, std::string_view detail) {
  return portwright::show_install_error("Printer Utils", "CPrntrUtils", operation, hr, detail);
}

HRESULT CPrntrUtils::MAddPrinterDriver(std::uint32_t, std::string_view driver, std::string_view, std::string_view,
                                       std::string_view) {
  auto model = model_of_driver(driver);
  if (!model) return ShowPrinterUtilsError("AddPrinterDriver()", kUnknownDriver, driver);
  std::error_code ec;
  // A false answer has two cases: with ec set, CUPS could not be asked; with ec clear, it lacks
  // the model. Each case gives its own error.
  if (spooler::offers_model(*model, ec)) return com::S_OK;
  if (ec) return ShowPrinterUtilsError("AddPrinterDriver()", hresult_of(ec), ec.message());
  return ShowPrinterUtilsError("AddPrinterDriver()", kUnknownDriver,
                               "CUPS does not offer the model " + *model + ": install the package cups");
}

HRESULT CPrntrUtils::mAddPrinter(std::string_view name, std::string_view driver, std::string_view port,
                                 std::string_view, std::string_view, std::string& queue) {
  constexpr const char* kOperation = kAddOperation;
  // Cleared first, so no failing path leaves an older name in the out-parameter.
  queue.clear();
  if (name.empty() || name.size() > kPrinterNameBytes || !is_clean_text(name))
    return ShowPrinterUtilsError(kOperation, kInvalidPrinterName, name);
  auto model = model_of_driver(driver);
  if (!model) return ShowPrinterUtilsError(kOperation, kUnknownDriver, driver);
  if (!plain_port(port)) return ShowPrinterUtilsError(kOperation, com::hresult_from_win32(1796), port);
  std::error_code ec;
  auto printers = spooler::CupsSpooler().printers(ec);
  if (ec) return ShowPrinterUtilsError(kOperation, hresult_of(ec), ec.message());
  std::vector<std::string> queues;
  // The first printer with the name is adopted and the loop ends. Only when none matches is every
  // queue collected for uniqueness.
  for (const auto& printer : printers) {
    if (has_name(printer, name)) {
      const HRESULT adopted = adopt_printer(printer, port);
      if (com::succeeded(adopted)) queue = printer.queue;
      return adopted;
    }
    queues.push_back(printer.queue);
  }
  spooler::PrinterSetup setup;
  // For example, "My Printer" becomes "My_Printer", or "My_Printer_2" when another printer already
  // holds that queue.
  setup.queue = unique_queue_name(name, queues);
  setup.description = std::string(name);
  setup.device_uri = spooler::port_device_uri(kBackendScheme, port);
  setup.model = *model;
  setup.op_policy = std::string(kPrinterPolicy);
  if (auto failed = spooler::add_printer(setup)) return show_add_failure(setup.queue, failed);
  queue = setup.queue;
  return com::S_OK;
}

HRESULT CPrntrUtils::RemovePrinterDriver(std::string_view name, std::string_view) {
  constexpr const char* kOperation = "DeletePrinter()";
  std::error_code ec;
  auto printers = spooler::CupsSpooler().printers(ec);
  if (ec) return ShowPrinterUtilsError(kOperation, hresult_of(ec), ec.message());
  // By the name the system knows it by: its description, else its queue name.
  for (const auto& printer : printers) {
    // Matched only by printer_name_of, not by has_name. The first match is deleted and the search
    // ends.
    if (!portwright::names_match(name, spooler::printer_name_of(printer))) continue;
    if (auto failed = spooler::delete_printer(printer.queue))
      return ShowPrinterUtilsError(kOperation, hresult_of(failed), printer.queue + ": " + failed.message());
    return com::S_OK;
  }
  return ShowPrinterUtilsError(kOperation, kInvalidPrinterName, "no printer is named \"" + std::string(name) + "\"");
}

// Only checks that CUPS answers; the printer list is discarded.
HRESULT CPrntrUtils::EnumPrinters() {
  std::error_code ec;
  spooler::CupsSpooler().printers(ec);
  return ec ? ShowPrinterUtilsError("EnumPrinters()", hresult_of(ec), ec.message()) : com::S_OK;
}

HRESULT CPrntrUtils::EnumPrintDrivers() {
  std::error_code ec;
  (void)spooler::offers_model(*model_of_driver(kGenericPostScriptDriver), ec);
  return ec ? ShowPrinterUtilsError("EnumPrinterDrivers()...", hresult_of(ec), ec.message()) : com::S_OK;
}

}  // namespace devlister
