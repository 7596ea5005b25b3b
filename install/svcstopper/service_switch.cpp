/*
 * Runs the stop or start chosen on the command line. Any other request returns 0 before rights are
 * checked.
 */
#include "install/svcstopper/service_switch.h"

#include "install/svcstopper/named_service.h"

namespace svcstopper {

int switch_services(SwitchRequest request, RegUtils& utils, bool may_control_services) {
  if (request != SwitchRequest::Stop && request != SwitchRequest::Start) return 0;
  if (!may_control_services) {
    utils.deny_access();
    return 1;
  }
  bool ok = true;
  if (request == SwitchRequest::Stop) ok = utils.stop_named_service(kSpooler);
  if (request == SwitchRequest::Start) {
    ok = utils.start_named_service(kSpooler);
    // The SLP start is called before `&& ok` is read, so it runs even when the spooler failed, and
    // that failure still reaches the exit code.
    ok = utils.start_named_service(kSlpClient, /*may_be_missing=*/true) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace svcstopper
