/*
 * Asks the local scheduler over IPP for the operation policy and auth-info-required of the queue a
 * backend's job was sent to. The queue is the CLASS name when that is set, and the PRINTER queue
 * otherwise. A failed request returns nothing, with the error left in ec.
 */
#include "platform/spooler/backend_job_destination.h"

#include <iterator>

#include <cups/cups.h>

#include "platform/spooler/ipp_call.h"

namespace platform::spooler {

std::optional<JobDestination> job_destination(const BackendJob& job, std::error_code& ec) {
  JobDestination destination;
  destination.is_class = !job.job_class.empty();
  destination.name = destination.is_class ? job.job_class : job.queue;
  static const char* const kWanted[] = {"printer-op-policy", "auth-info-required"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[1024];
  // Example: queue "office" gives the path /printers/office; HTTP_URI_CODING_ALL escapes special
  // characters in the name.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   destination.is_class ? "/classes/%s" : "/printers/%s", destination.name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  // cupsUser() supplies the name the request is made under.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(kWanted), nullptr,
                kWanted);
  Ipp response = send_request(request, ec);
  if (!response) return std::nullopt;
  destination.op_policy = text_of(response.get(), "printer-op-policy", IPP_TAG_ZERO);
  // Every value of the attribute is kept, in order; a missing attribute leaves the list empty.
  if (ipp_attribute_t* required = ippFindAttribute(response.get(), "auth-info-required", IPP_TAG_ZERO))
    for (int i = 0; i < ippGetCount(required); ++i)
      if (const char* value = ippGetString(required, i, nullptr)) destination.auth_info_required.emplace_back(value);
  return destination;
}

}  // namespace platform::spooler
