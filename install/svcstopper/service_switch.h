#pragma once
// Svcstopper's work after the frame: stop the print spooler, or start it and then the SLP
// client service (also when the spooler did not start; a missing SLP client is no failure).
// Returns the exit code: 0, or 1 when a stop or a start failed.

#include "install/svcstopper/reg_utils.h"
#include "install/svcstopper/switch_request.h"

namespace svcstopper {

// A caller without the right to control services (only root has it) is told "Access denied."
// at once and nothing is run.
int switch_services(SwitchRequest request, RegUtils& utils, bool may_control_services = true);

}  // namespace svcstopper
