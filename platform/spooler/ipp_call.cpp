/*
 * Sends one IPP request through libcups, builds printer-addressed requests and reads text
 * attributes. A failed request comes back as nothing plus an ipp_category() error.
 */
#include "platform/spooler/ipp_call.h"

#include <string>

#include <cups/cups.h>

#include "platform/spooler/cups_spooler.h"

namespace platform::spooler {

Ipp send_request(ipp_t* request, std::error_code& ec) {
  Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  // Statuses above the last successful one are failures even when a response came back; that
  // response is freed on return.
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ipp_status_t status = cupsLastError();
    // A missing response with a success status still becomes an internal error, so ec never tests
    // false on failure.
    if (status < IPP_STATUS_REDIRECTION_OTHER_SITE) status = IPP_STATUS_ERROR_INTERNAL;
    ec = {static_cast<int>(status), ipp_category()};
    return nullptr;
  }
  ec.clear();
  return response;
}

ipp_t* printer_request(ipp_op_t operation, std::string_view queue) {
  ipp_t* request = ippNewRequest(operation);
  char uri[1024];
  if (queue.empty())
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/");
  else
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     std::string(queue).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

std::string text_of(ipp_t* response, const char* name, ipp_tag_t tag) {
  ipp_attribute_t* attribute = ippFindAttribute(response, name, tag);
  const char* text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
  return text ? text : "";
}

}  // namespace platform::spooler
