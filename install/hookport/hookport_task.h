#pragma once
// Hookport's work: through a MonSetup object, install the monitor with its library and add
// its port, or move every printer off the port and remove port and monitor. Exit code 0, or
// 1 when anything failed (the reason is on stderr).

#include "install/hookport/hookport_options.h"
#include "platform/com/dispatch.h"

namespace hookport {

int run_task(Mode mode);
// The same with an object of the caller's (tests).
int run_task(Mode mode, platform::com::Dispatch& mon_setup);

}  // namespace hookport
