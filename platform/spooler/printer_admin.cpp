/*
 * Changes CUPS printers through CUPS-Add-Modify-Printer and CUPS-Delete-Printer requests, and asks
 * the scheduler about policies and models. Each change builds a printer_request in the caller's
 * name, adds printer attributes and returns only the status from send_change. A given policy first
 * goes alone through set_policy, then again with the rest of the change. add_printer first lists
 * existing printers through CupsSpooler, and deletes a printer that a refused request left behind.
 */
#include "platform/spooler/printer_admin.h"

#include <strings.h>

#include <string>

#include <cups/cups.h>

#include "platform/spooler/cups_spooler.h"
#include "platform/spooler/ipp_call.h"

namespace platform::spooler {
namespace {

// Names are compared ignoring ASCII case, lengths first, so "Office" and "OFFICE" match and
// "Office2" does not.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::error_code send_change(ipp_t* request) {
  std::error_code ec;
  send_request(request, ec);
  return ec;
}

// Running means idle and accepting jobs; stopped means stopped and rejecting them.
void add_state(ipp_t* request, bool running) {
  ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                running ? IPP_PSTATE_IDLE : IPP_PSTATE_STOPPED);
  ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", running ? 1 : 0);
}

// Running again: whatever stopped it no longer holds.
void add_running_state(ipp_t* request) {
  add_state(request, true);
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr, "");
}

// The scheduler refuses a policy it does not know only after it has applied the request's other
// attributes (a printer started, even made): the policy goes alone first, so that a refusal
// leaves the printer as it was.
std::error_code set_policy(std::string_view queue, std::string_view op_policy) {
  if (op_policy.empty()) return {};
  ipp_t* request = printer_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-op-policy", nullptr, std::string(op_policy).c_str());
  return send_change(request);
}

// A listing that fails counts as no printer.
bool printer_exists(std::string_view queue) {
  std::error_code ec;
  for (const auto& printer : CupsSpooler().printers(ec))
    if (same_name(printer.queue, queue)) return true;
  return false;
}

}  // namespace

bool is_valid_queue_name(std::string_view queue) {
  // c <= ' ' takes in every control byte and the blank, so "Office 2" is refused at its space.
  if (queue.empty() || queue.size() > 127) return false;
  for (unsigned char c : queue)
    if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#') return false;
  return true;
}

std::error_code add_printer(const PrinterSetup& setup) {
  if (!is_valid_queue_name(setup.queue)) return std::make_error_code(std::errc::invalid_argument);
  std::error_code ec;
  // printers() clears ec when the scheduler has no printers at all, so only a real failure stops
  // the add.
  for (const auto& printer : CupsSpooler().printers(ec))
    if (same_name(printer.queue, setup.queue)) return std::make_error_code(std::errc::file_exists);
  if (ec) return ec;
  ipp_t* request = printer_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, setup.queue);
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, setup.description.c_str());
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, setup.device_uri.c_str());
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, setup.model.c_str());
  if (!setup.op_policy.empty())
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-op-policy", nullptr, setup.op_policy.c_str());
  add_state(request, true);
  const std::error_code failed = send_change(request);
  // A refused request may have made the printer all the same (with the default policy).
  if (failed && printer_exists(setup.queue)) (void)delete_printer(setup.queue);
  return failed;
}

std::error_code set_device_uri(std::string_view queue, std::string_view uri, std::string_view op_policy) {
  // A refused policy returns before the device URI is touched. The second request repeats the
  // policy along with the URI and the running state.
  if (std::error_code refused = set_policy(queue, op_policy)) return refused;
  ipp_t* request = printer_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, std::string(uri).c_str());
  if (!op_policy.empty())
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-op-policy", nullptr, std::string(op_policy).c_str());
  add_running_state(request);
  return send_change(request);
}

std::error_code start_printer(std::string_view queue, std::string_view op_policy) {
  if (std::error_code refused = set_policy(queue, op_policy)) return refused;
  ipp_t* request = printer_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
  if (!op_policy.empty())
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-op-policy", nullptr, std::string(op_policy).c_str());
  add_running_state(request);
  return send_change(request);
}

// The reason stays as the state message until start_printer or set_device_uri clears it.
std::error_code stop_printer(std::string_view queue, std::string_view reason) {
  ipp_t* request = printer_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
  add_state(request, false);
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr, std::string(reason).c_str());
  return send_change(request);
}

std::error_code delete_printer(std::string_view queue) {
  return send_change(printer_request(IPP_OP_CUPS_DELETE_PRINTER, queue));
}

std::optional<bool> scheduler_has_policy(std::string_view policy, std::error_code& ec) {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  // Asks for a single printer and only its printer-op-policy-supported list.
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", 1);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-op-policy-supported");
  Ipp response = send_request(request, ec);
  if (!response) {
    if (ec.value() == IPP_STATUS_ERROR_NOT_FOUND) ec.clear();  // no printer to ask
    return std::nullopt;
  }
  ipp_attribute_t* policies = ippFindAttribute(response.get(), "printer-op-policy-supported", IPP_TAG_ZERO);
  // A response without that list gives nothing, with ec clear.
  if (!policies) return std::nullopt;
  for (int i = 0; i < ippGetCount(policies); ++i) {
    const char* name = ippGetString(policies, i, nullptr);
    if (name && same_name(name, policy)) return true;
  }
  return false;
}

bool offers_model(std::string_view model, std::error_code& ec) {
  // Sent to the scheduler itself (empty queue), with ppd-name given in the request as the model
  // sought.
  ipp_t* request = printer_request(IPP_OP_CUPS_GET_PPDS, {});
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "ppd-name", nullptr, std::string(model).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "ppd-name");
  Ipp response = send_request(request, ec);
  if (!response) {
    if (ec.value() == IPP_STATUS_ERROR_NOT_FOUND) ec.clear();
    return false;
  }
  for (ipp_attribute_t* a = ippFindAttribute(response.get(), "ppd-name", IPP_TAG_NAME); a;
       a = ippFindNextAttribute(response.get(), "ppd-name", IPP_TAG_NAME)) {
    const char* name = ippGetString(a, 0, nullptr);
    // Unlike policy names, model names must match exactly, case included.
    if (name && model == name) return true;
  }
  return false;
}

}  // namespace platform::spooler
