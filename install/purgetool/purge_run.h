#pragma once
// Purgetool's work. In folder mode, only that folder tree goes. Otherwise, in this order: the
// installation folder is read from the machine registry (before anything is removed, since
// the product key holds it); the management program (installation folder/deskpane) of every
// user is closed; the spool folder below the installation folder is removed unless kept (a
// spool folder that is a link to the spool location is emptied there, and the link goes); the
// machine's product key is deleted. Every failure is told on stderr and makes the exit code 1.

#include "install/purgetool/purge_options.h"

namespace purgetool {

// The program that is closed, in the installation folder.
inline constexpr const char* kManagementProgram = "deskpane";

int purge(const PurgeOptions& options);

}  // namespace purgetool
