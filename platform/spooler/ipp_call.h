#pragma once
// One IPP request to the scheduler and its response, shared by the spooler's calls.

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <cups/ipp.h>

namespace platform::spooler {

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// Sends `request` (taken over) and gives the response when the request succeeded, else
// nothing and the IPP status as an error of ipp_category().
Ipp send_request(ipp_t* request, std::error_code& ec);

// A request addressed to one printer (or, with an empty queue, to the scheduler) in the
// caller's name.
ipp_t* printer_request(ipp_op_t operation, std::string_view queue);

// The text of the first attribute of that name and tag, or "".
std::string text_of(ipp_t* response, const char* name, ipp_tag_t tag);

}  // namespace platform::spooler
