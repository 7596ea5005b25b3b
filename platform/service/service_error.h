#pragma once
// Why a service could not be stopped or started, as std::error_code values of their own
// category. The numbers are those of the service control manager that callers know.

#include <system_error>

namespace platform::service {

enum class ServiceError {
  StopTimedOut = 1053,   // asked to stop, but still running when the wait ended
  NotInstalled = 1060,   // the service manager knows no such service
  NotActive = 1062,      // a stop of a service that is not running
  RequestFailed = 1064,  // the service manager refused or failed the request
};

const std::error_category& service_category();
[[nodiscard]] std::error_code make_error_code(ServiceError error);

}  // namespace platform::service

template <>
struct std::is_error_code_enum<platform::service::ServiceError> : std::true_type {};
