/*
 * Stops and starts a named service in three steps. service_named resolves the name, the shared
 * ServiceControl carries out the action, and its result is sorted into true, into an error box and
 * false, or, for a stop of an inactive service, into a warning box and true. Error box texts from
 * results all come from reg_utils_error_text, so tests can compare exact strings.
 */
#include "install/svcstopper/reg_utils.h"

#include "install/svcstopper/named_service.h"
#include "platform/msgbox/msgbox.h"

namespace svcstopper {
namespace service = platform::service;
namespace msgbox = platform::msgbox;

namespace {

void show_error(std::string_view step, const service::ServiceResult& result, msgbox::Icon icon = msgbox::Icon::Error) {
  msgbox::show({"Monitor Install", reg_utils_error_text(step, result), icon, msgbox::Buttons::Ok});
}

service::ServiceResult not_installed() { return {service::ServiceError::NotInstalled, {}}; }

// invalid_argument makes the message read "Invalid argument", with this detail added in
// parentheses.
service::ServiceResult invalid_unit() {
  return {std::make_error_code(std::errc::invalid_argument), "the configured unit name is not a plain unit name"};
}

}  // namespace

std::string reg_utils_error_text(std::string_view step, const service::ServiceResult& result) {
  // For example, step "OpenService():" with NotInstalled gives "RegUtils::OpenService(): Error:
  // The service is not installed.", with no parentheses because the detail is empty.
  std::string text = "RegUtils::" + std::string(step) + " Error: " + result.error.message();
  if (!result.detail.empty()) text += " (" + result.detail + ")";
  return text;
}

bool RegUtils::stop_named_service(std::string_view name) {
  bool invalid = false;
  auto target = service_named(name, invalid);
  if (!target) {
    show_error("OpenService():", invalid ? invalid_unit() : not_installed());
    return false;
  }
  service::ServiceResult result = control_.stop(*target);
  if (result) return true;
  // The name resolved, but the service manager reports no such service, so the same OpenService
  // box is shown as for an unknown name.
  if (result.error == service::ServiceError::NotInstalled) {
    show_error("OpenService():", result);
    return false;
  }
  // The service is already stopped, so the wanted state holds: a warning box, but true.
  if (result.error == service::ServiceError::NotActive) {
    show_error("ControlService(STOP):", result, msgbox::Icon::Warning);
    return true;
  }
  show_error("ControlService(STOP):", result);
  return false;
}

void RegUtils::deny_access() {
  msgbox::show(
      {"Monitor Install", "RegUtils::OpenSCManager() Error: Access denied.", msgbox::Icon::Error, msgbox::Buttons::Ok});
}

bool RegUtils::start_named_service(std::string_view name, bool may_be_missing) {
  bool invalid = false;
  auto target = service_named(name, invalid);
  // Checked before the absent case, so a bad configured unit is an error even when may_be_missing
  // is set.
  if (invalid) {
    show_error("OpenService():", invalid_unit());
    return false;
  }
  // An unresolved name is turned into NotInstalled, so one branch below handles both it and the
  // service manager's own report.
  service::ServiceResult result = target ? control_.start(*target) : not_installed();
  if (result) return true;
  if (result.error == service::ServiceError::NotInstalled) {
    if (may_be_missing) return true;
    show_error("OpenService():", result);
    return false;
  }
  show_error("StartService():", result);
  return false;
}

}  // namespace svcstopper
