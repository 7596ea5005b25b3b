#pragma once
// The wizards that the status window opens, over the program's cache.

#include "deskpane/cache/object_manager.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {

StatusWindowDialogs program_dialogs(TcvnObjectMgr& cache);

}  // namespace deskpane
