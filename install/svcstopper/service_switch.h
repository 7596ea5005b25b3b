#pragma once
// Svcstopper's work after the frame: stop the print spooler, or start it and then the SLP
// client service (also when the spooler did not start; a missing SLP client is no failure).
// Returns the exit code: 0, or 1 when a stop or a start failed.

#include "install/svcstopper/reg_utils.h"
#include "install/svcstopper/switch_request.h"

namespace svcstopper {

int switch_services(SwitchRequest request, RegUtils& utils);

}  // namespace svcstopper
