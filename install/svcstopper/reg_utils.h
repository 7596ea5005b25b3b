#pragma once
// Stops and starts services by name. A failure is shown in the installation's error box,
// caption "Monitor Install", text "RegUtils::<step> Error: <reason>", and answered false.
// A stop of a service that is not running is shown too, as a warning, but the wanted state
// holds, so it answers true. A start of a service that is not installed or not configured
// fails silently when the caller says it may be missing.

#include <string>
#include <string_view>

#include "platform/service/service_control.h"

namespace svcstopper {

class RegUtils {
 public:
  explicit RegUtils(platform::service::ServiceControl& control) : control_(control) {}

  [[nodiscard]] bool stop_named_service(std::string_view name);
  bool start_named_service(std::string_view name, bool may_be_missing = false);
  // The service manager refuses a caller without rights: "OpenSCManager() Error: Access denied."
  void deny_access();

 private:
  platform::service::ServiceControl& control_;
};

// "RegUtils::<step> Error: <the reason's text>[ (<the service manager's words>)]"
std::string reg_utils_error_text(std::string_view step, const platform::service::ServiceResult& result);

}  // namespace svcstopper
