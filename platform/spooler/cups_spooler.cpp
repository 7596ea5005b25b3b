/*
 * Sends the scheduler the IPP requests behind CupsSpooler and turns IPP statuses into
 * std::error_code values of ipp_category(). Each call builds an ipp_t request, hands it to
 * send_request and reads what it needs from the response. Job requests name the job by id on the
 * scheduler's root URI. set_job finds the printer through find_printer, then reads the job back
 * through job(), so a job is changed only when it sits on that printer.
 */
#include "platform/spooler/cups_spooler.h"

#include <iterator>
#include <memory>
#include <string>

#include <cups/cups.h>
#include <cups/ipp.h>

#include "platform/spooler/ipp_call.h"

namespace platform::spooler {
namespace {

// Lets IPP status codes travel as std::error_code, with ippErrorString's text for the code as the
// message.
class IppCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "ipp"; }
  std::string message(int code) const override { return ippErrorString(static_cast<ipp_status_t>(code)); }
};

// Addresses the job by id on the scheduler's root URI rather than on a printer, in the name of
// libcups's current user.
ipp_t* job_request(ipp_op_t operation, std::uint32_t job_id) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", static_cast<int>(job_id));
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// Pause holds the job and Resume releases it; every other control, Delete among them, cancels it,
// and set_job adds purge-job for Delete.
ipp_op_t operation_of(JobControl control) {
  switch (control) {
    case JobControl::Pause: return IPP_OP_HOLD_JOB;
    case JobControl::Resume: return IPP_OP_RELEASE_JOB;
    case JobControl::Restart: return IPP_OP_RESTART_JOB;
    default: return IPP_OP_CANCEL_JOB;
  }
}

}  // namespace

const std::error_category& ipp_category() {
  static const IppCategory kCategory;
  return kCategory;
}

// The category is checked first, so an errno code with the same number is never taken for a
// refusal; the range includes both ends.
bool refused_for_rights(std::error_code ec) {
  if (ec.category() != ipp_category()) return false;
  return (ec.value() >= IPP_STATUS_ERROR_FORBIDDEN && ec.value() <= IPP_STATUS_ERROR_NOT_AUTHORIZED) ||
         ec.value() == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

bool refused_as_not_possible(std::error_code ec) {
  return ec.category() == ipp_category() && ec.value() == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

std::vector<PrinterInfo> CupsSpooler::printers(std::error_code& ec) {
  static const char* const kWanted[] = {"printer-name",     "printer-info",          "device-uri",
                                        "printer-state",    "printer-state-message", "printer-is-accepting-jobs",
                                        "printer-op-policy"};
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(kWanted), nullptr,
                kWanted);
  Ipp response = send_request(request, ec);
  std::vector<PrinterInfo> out;
  if (!response) {
    // No printers at all is an answer, not a failure.
    if (ec.value() == IPP_STATUS_ERROR_NOT_FOUND) ec.clear();
    return out;
  }
  PrinterInfo current;
  bool in_printer = false;
  // The response lists the printers one after another, with a nameless separator between two of
  // them. current collects one printer until a separator or the end, and only a printer that gave
  // a printer-name is kept.
  for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
    const char* name = ippGetName(a);
    if (!name) {  // a group separator ends one printer
      if (in_printer && !current.queue.empty()) out.push_back(current);
      current = {};
      in_printer = false;
      continue;
    }
    // Attributes of other groups, such as the operation group at the start, are skipped and do not
    // begin a printer.
    if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
    in_printer = true;
    if (std::string_view(name) == "printer-state") current.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (std::string_view(name) == "printer-is-accepting-jobs") current.accepting = ippGetBoolean(a, 0) != 0;
    const char* value = ippGetString(a, 0, nullptr);
    std::string text = value ? value : "";
    if (std::string_view(name) == "printer-name") current.queue = text;
    if (std::string_view(name) == "printer-info") current.description = text;
    if (std::string_view(name) == "device-uri") current.device_uri = text;
    if (std::string_view(name) == "printer-state-message") current.state_message = text;
    if (std::string_view(name) == "printer-op-policy") current.op_policy = text;
  }
  if (in_printer && !current.queue.empty()) out.push_back(current);
  return out;
}

std::optional<JobInfo> CupsSpooler::job(std::uint32_t job_id, std::error_code& ec) {
  Ipp response = send_request(job_request(IPP_OP_GET_JOB_ATTRIBUTES, job_id), ec);
  if (!response) return std::nullopt;
  JobInfo info;
  info.id = job_id;
  std::string printer_uri = text_of(response.get(), "job-printer-uri", IPP_TAG_URI);
  // The queue is whatever follows the URI's last '/'. A URI without one gives the whole string,
  // and a missing attribute gives an empty queue.
  info.queue = printer_uri.substr(printer_uri.rfind('/') + 1);
  info.user = text_of(response.get(), "job-originating-user-name", IPP_TAG_NAME);
  info.title = text_of(response.get(), "job-name", IPP_TAG_NAME);
  ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  // A missing job-state reads as 0, so the job counts as neither held nor finished.
  const int value = state ? ippGetInteger(state, 0) : 0;
  info.held = value == IPP_JSTATE_HELD;
  // Canceled and the states after it (aborted, completed) all count as finished.
  info.finished = value >= IPP_JSTATE_CANCELED;
  return info;
}

std::error_code CupsSpooler::set_job(std::string_view printer, std::uint32_t job_id, JobControl control) {
  std::error_code ec;
  auto found = find_printer(*this, printer, ec);
  // No printer of that name, with no error from the listing, still fails as
  // no_such_file_or_directory.
  if (!found) return ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
  // Like a job asked for through a printer that does not hold it: no such job there.
  auto current = job(job_id, ec);
  if (!current) return ec;
  if (current->queue != found->queue) return std::make_error_code(std::errc::no_such_file_or_directory);
  ipp_t* request = job_request(operation_of(control), job_id);
  if (control == JobControl::Delete) ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
  // send_request takes over the request and sets ec; the response itself is dropped.
  send_request(request, ec);
  return ec;
}

}  // namespace platform::spooler
