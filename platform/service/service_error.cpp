/*
 * Gives ServiceError values a std::error_category of their own. make_error_code pairs the enum's
 * number with that category, so a ServiceError compares equal to the resulting std::error_code,
 * and the category turns the number back into a message.
 */
#include "platform/service/service_error.h"

#include <string>

namespace platform::service {
namespace {

class Category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "service"; }
  std::string message(int code) const override {
    // Any int that is not one of the four enumerators falls through the switch to the generic text
    // below.
    switch (static_cast<ServiceError>(code)) {
      case ServiceError::StopTimedOut: return "The service did not stop in time.";
      case ServiceError::NotInstalled: return "The service is not installed.";
      case ServiceError::NotActive: return "The service is not running.";
      case ServiceError::RequestFailed: return "The service manager could not carry out the request.";
    }
    return "Unknown service error.";
  }
};

}  // namespace

const std::error_category& service_category() {
  // A single static instance matters because error_category equality compares object identity, so
  // every code must point at this same object.
  static const Category kCategory;
  return kCategory;
}

std::error_code make_error_code(ServiceError error) { return {static_cast<int>(error), service_category()}; }

}  // namespace platform::service
