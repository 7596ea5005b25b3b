#include "install/portwright/mon_utils.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "install/portwright/install_error.h"
#include "install/portwright/monitor_registry.h"
#include "install/portwright/monitor_table.h"
#include "install/portwright/name_match.h"
#include "install/portwright/policy_check.h"
#include "platform/files/entry_status.h"
#include "platform/files/roots_alone.h"
#include "platform/spooler/backend_files.h"
#include "platform/spooler/cups_spooler.h"
#include "platform/spooler/port_uri.h"
#include "platform/spooler/printer_admin.h"
#include "spoolcore/private/monitor_port.h"

namespace portwright {
namespace {

using spoolcore::monitor_port::kBackendScheme;
using spoolcore::monitor_port::kPrinterPolicy;

namespace com = platform::com;
namespace spooler = platform::spooler;

// The table of each installed monitor whose library loads.
std::vector<MonitorTable> monitor_tables(std::string& problem) {
  std::error_code ec;
  std::vector<MonitorTable> tables;
  for (const auto& monitor : installed_monitors(ec)) {
    std::string error;
    if (auto table = MonitorTable::load(monitor, error))
      tables.push_back(std::move(*table));
    else
      problem = monitor.name + ": " + error;
  }
  if (ec) problem = ec.message();
  return tables;
}

// Deletes every port of exactly that name, of whichever monitor lists it.
HRESULT delete_matching_ports(std::string_view port, const char* operation, bool must_exist) {
  std::string problem;
  bool found = false;
  for (const auto& table : monitor_tables(problem)) {
    std::error_code ec;
    for (const auto& name : table.ports(ec)) {
      if (!names_match(port, name)) continue;
      found = true;
      if (auto failed = table.delete_port(name))
        return CMonUtils::ShowMonUtilsError(operation, hresult_of(failed), name);
    }
    if (ec) return CMonUtils::ShowMonUtilsError("EnumPorts()", hresult_of(ec), table.monitor_name());
  }
  if (!problem.empty()) return CMonUtils::ShowMonUtilsError("EnumPorts()", com::E_FAIL, problem);
  if (must_exist && !found)
    return CMonUtils::ShowMonUtilsError(operation, com::hresult_from_win32(1796), std::string(port));
  return com::S_OK;
}

std::optional<std::filesystem::path> server_bin(HRESULT& hr) {
  std::error_code ec;
  auto bin = spooler::cups_server_bin(ec);
  hr = bin ? com::S_OK : CMonUtils::ShowMonUtilsError("cups-config --serverbin", hresult_of(ec));
  return bin;
}

// A printer still prints through the backend: its device URI is of that scheme and it is not
// both stopped and rejecting jobs.
bool still_uses(const spooler::PrinterInfo& printer, std::string_view scheme) {
  const bool ours = spooler::parse_port_uri(scheme, printer.device_uri).has_value();
  return ours && !(printer.stopped && !printer.accepting);
}

// The name of a printer that still prints through the monitor's backend, "" when none does.
std::optional<std::string> printer_using(const InstalledMonitor& monitor, std::error_code& ec) {
  auto printers = spooler::CupsSpooler().printers(ec);
  if (ec) return std::nullopt;
  for (const auto& printer : printers)
    if (!monitor.backend.empty() && still_uses(printer, monitor.backend)) return spooler::printer_name_of(printer);
  return std::string();
}

// The file holds the same bytes as the backend, and CUPS runs it as root: root's, 0700.
bool same_backend(const std::filesystem::path& installed, const std::filesystem::path& backend) {
  const std::optional<platform::files::EntryStatus> status = platform::files::entry_status(installed);
  if (!status || !status->regular || status->owner != 0 || status->mode != 0700) return false;
  std::ifstream a(installed, std::ios::binary);
  std::ifstream b(backend, std::ios::binary);
  if (!a || !b) return false;
  return std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {});
}

// Copies the backend into CUPS's backend folder; one there already is replaced by an atomic
// rename (a job printing now finishes with the old one). One that is already the same file (the
// package installs it there) stays as it is.
HRESULT put_backend(const std::filesystem::path& bin, const std::filesystem::path& backend) {
  if (same_backend(spooler::backend_path(bin, kBackendScheme), backend)) return com::S_OK;
  if (auto failed = spooler::install_backend(bin, kBackendScheme, backend))
    return CMonUtils::ShowMonUtilsError("AddMonitor()", hresult_of(failed),
                                        spooler::backend_path(bin, kBackendScheme).string());
  return com::S_OK;
}

// A new version over one that printers use, or may use (a scheduler that does not answer, as
// during an upgrade with CUPS stopped, cannot tell): the backend is replaced and the record
// names the new library; the ports and the printers stay as they are.
HRESULT replace_in_place(const InstalledMonitor& installed, const std::filesystem::path& library,
                         const std::filesystem::path& backend, const std::filesystem::path& bin) {
  std::error_code ec;
  auto user = printer_using(installed, ec);
  if (user && user->empty())
    return CMonUtils::ShowMonUtilsError("AddMonitor()", com::hresult_from_win32(3006), installed.name);
  if (HRESULT hr = put_backend(bin, backend); com::failed(hr)) return hr;
  if (auto failed = update_monitor({installed.name, library, std::string(kBackendScheme)}))
    return CMonUtils::ShowMonUtilsError("AddMonitor()", hresult_of(failed), installed.name);
  return com::S_OK;
}

// The printers that a removal of the port stopped (still on it, stopped, rejecting, with the
// removal's reason) print again now that it is back, with our policy (a purge gave them the
// scheduler's default, under which the backend cancels every job). Without an answering
// scheduler they stay stopped; so does a printer whose policy the scheduler does not know yet,
// with a reason that says what to run; a printer that cannot be started is told and the others
// go on.
void restart_unbound_printers(std::string_view port, const std::filesystem::path& library) {
  std::error_code ec;
  const auto printers = spooler::CupsSpooler().printers(ec);
  if (ec) return;
  for (const auto& printer : printers) {
    const auto bound = spooler::parse_port_uri(kBackendScheme, printer.device_uri);
    if (!bound || !names_match(port, bound->port) || !printer.stopped || printer.accepting ||
        !printer.state_message.starts_with(kRemovedReasonStart))
      continue;
    const std::error_code failed = spooler::start_printer(printer.queue, kPrinterPolicy);
    if (!failed) continue;
    std::string detail = spooler::printer_name_of(printer) + ": " + failed.message();
    if (const std::string cause = unloaded_policy_cause(failed); !cause.empty()) {
      const std::string hookport = (library.parent_path() / "hookport").string();
      (void)spooler::stop_printer(
          printer.queue, std::string(kRemovedReasonStart) + "; " + cause + ", then run \"" + hookport + " -AP\".");
      detail += "; " + cause + ", then run \"" + hookport + " -AP\"";
    }
    (void)CMonUtils::ShowMonUtilsError("SetPrinter() in AddPort()", hresult_of(failed), detail);
  }
}

}  // namespace

HRESULT CMonUtils::ShowMonUtilsError(std::string_view operation, HRESULT hr, std::string_view detail) {
  return show_install_error("Monitor Install", "CMonUtils", operation, hr, detail);
}

HRESULT CMonUtils::EnumClean(std::string_view monitor) {
  if (monitor.empty()) return com::S_OK;
  std::error_code ec;
  auto installed = find_monitor(monitor, ec);
  if (ec) return ShowMonUtilsError("EnumClean(), First call", hresult_of(ec));
  if (!installed) return com::S_OK;
  // Printers that print through it keep it, and so do those that may (the scheduler does not
  // answer): InstallMonitor then replaces it in place.
  auto user = printer_using(*installed, ec);
  if (!user || !user->empty()) return com::S_OK;
  return RemoveMonitor(installed->name);
}

HRESULT CMonUtils::InstallMonitor(std::string_view monitor, const std::filesystem::path& library) {
  if (monitor.empty()) return ShowMonUtilsError("AddMonitor()", com::E_INVALIDARG, "no monitor name");
  const std::filesystem::path backend = library.parent_path() / std::string(kBackendScheme);
  for (const auto& file : {library, backend})
    if (std::string problem = platform::files::why_not_roots_alone(file); !problem.empty())
      return ShowMonUtilsError("AddMonitor()", com::E_ACCESSDENIED, problem);
  HRESULT hr;
  auto bin = server_bin(hr);
  if (!bin) return hr;
  std::error_code ec;
  if (auto installed = find_monitor(monitor, ec)) return replace_in_place(*installed, library, backend, *bin);
  if (HRESULT put = put_backend(*bin, backend); com::failed(put)) return put;
  if (auto failed = record_monitor({std::string(monitor), library, std::string(kBackendScheme)})) {
    (void)spooler::remove_backend(*bin, kBackendScheme);  // undoing; the failure reported is the one above
    return ShowMonUtilsError("AddMonitor()", hresult_of(failed), monitor);
  }
  return com::S_OK;
}

HRESULT CMonUtils::ReplacePort(std::string_view port, std::string_view monitor) {
  if (!port.empty())
    if (HRESULT hr = delete_matching_ports(port, "DeletePort()", false); com::failed(hr)) return hr;
  std::error_code ec;
  auto installed = find_monitor(monitor, ec);
  if (!installed) return ShowMonUtilsError("AddPort()", com::hresult_from_win32(3000), monitor);
  std::string error;
  auto table = MonitorTable::load(*installed, error);
  if (!table) return ShowMonUtilsError("AddPort()", com::E_FAIL, error);
  if (auto failed = table->add_port()) return ShowMonUtilsError("AddPort()", hresult_of(failed));
  restart_unbound_printers(port, installed->library);
  return com::S_OK;
}

HRESULT CMonUtils::RemoveMonitor(std::string_view monitor) {
  std::error_code ec;
  auto installed = find_monitor(monitor, ec);
  if (!installed) return ShowMonUtilsError("DeleteMonitor()", com::hresult_from_win32(3000), monitor);
  auto user = printer_using(*installed, ec);
  if (!user)
    return ShowMonUtilsError("DeleteMonitor()", hresult_of(ec), "the printers cannot be listed: " + ec.message());
  if (!user->empty())
    return ShowMonUtilsError("DeleteMonitor()", com::hresult_from_win32(3008),
                             "the printer \"" + *user + "\" still uses it");
  if (!installed->backend.empty()) {
    HRESULT hr;
    auto bin = server_bin(hr);
    if (!bin) return hr;
    if (auto failed = spooler::remove_backend(*bin, installed->backend))
      return ShowMonUtilsError("DeleteMonitor()", hresult_of(failed),
                               spooler::backend_path(*bin, installed->backend).string());
  }
  if (auto failed = forget_monitor(installed->name)) return ShowMonUtilsError("DeleteMonitor()", hresult_of(failed));
  return com::S_OK;
}

HRESULT CMonUtils::DeletePortNm(std::string_view port) { return delete_matching_ports(port, "DeletePort()", true); }

HRESULT CMonUtils::AddPortTcp(std::string_view port) {
  if (port.empty()) return ShowMonUtilsError("DeletePort()", com::E_INVALIDARG, "no port name");
  return delete_matching_ports(port, "DeletePort()", false);
}

HRESULT CMonUtils::CleanAllPrintersOffPortNm(std::string_view port) {
  if (port.empty()) return ShowMonUtilsError("SetPrinter() in CleanAllPrintersOffPortNm()", com::E_INVALIDARG);
  std::error_code ec;
  auto printers = spooler::CupsSpooler().printers(ec);
  if (ec) return ShowMonUtilsError("EnumPrinters() in CleanAllPrintersOffPortNm()", hresult_of(ec), ec.message());
  HRESULT first_failure = com::S_OK;
  for (const auto& printer : printers) {
    auto bound = spooler::parse_port_uri(kBackendScheme, printer.device_uri);
    if (!bound || !names_match(port, bound->port)) continue;
    std::string reason(kUnboundReason);
    std::error_code failed;
    // An earlier device of our own scheme would bind it to us again.
    if (!bound->previous.empty() && !spooler::parse_port_uri(kBackendScheme, bound->previous)) {
      failed = spooler::set_device_uri(printer.queue, bound->previous, bound->previous_policy);
      if (!failed) continue;
      // Still not left on our port: stopped, with the reason.
      reason = std::string(kRemovedReasonStart) + "; its earlier device " + bound->previous + " was refused (" +
               failed.message() + "): choose a device for this printer.";
      (void)spooler::stop_printer(printer.queue, reason);  // the printer prints nowhere either way
    } else {
      failed = spooler::stop_printer(printer.queue, reason);
    }
    if (!failed) continue;
    HRESULT hr = ShowMonUtilsError("SetPrinter() in CleanAllPrintersOffPortNm()", hresult_of(failed),
                                   spooler::printer_name_of(printer) + ": " + failed.message());
    if (com::succeeded(first_failure)) first_failure = hr;
  }
  return first_failure;
}

HRESULT CMonUtils::CleanupPortAndMonitor(std::string_view port, std::string_view monitor) {
  HRESULT cleaned = CleanAllPrintersOffPortNm(port);
  HRESULT deleted = DeletePortNm(port);
  HRESULT removed = RemoveMonitor(monitor);
  for (HRESULT hr : {cleaned, deleted, removed})
    if (com::failed(hr)) return hr;
  return com::S_OK;
}

}  // namespace portwright
