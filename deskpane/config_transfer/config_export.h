#pragma once
// The configuration as a registry script: the user's queues, destinations and hosts as the
// object cache holds them, under HKEY_CURRENT_USER\Software\Corvane\Pellanor, with FirstRun 0
// so that an installation that imports it opens no first-run wizard.

#include <string>
#include <vector>

#include "deskpane/cache/object_manager.h"

namespace deskpane {

using ScriptLines = std::vector<std::string>;

// Each appends one block: the object's key, its values and an empty line.
void ExportQueueReg(const TcvnQueue& queue, ScriptLines& lines);
void ExportDestinationReg(const TcvnDestination& destination, ScriptLines& lines);
void ExportHostReg(const TcvnHost& host, ScriptLines& lines);

// Every object of the three lists that is not marked deleted, in list order.
ScriptLines export_lines(const TcvnObjectMgr& cache);

// The lines, each ended by CR LF.
std::string join_script_lines(const ScriptLines& lines);

}  // namespace deskpane
