#pragma once
// Drvplacer's work through a cPrntrUtils object: install the PostScript driver, add a printer
// on the port "Pella", or remove a printer with its driver. Exit code 0, or 1 when anything
// failed (the reason is on stderr).

#include "install/drvplacer/drvplacer_options.h"
#include "platform/com/dispatch.h"

namespace drvplacer {

inline constexpr const char* kDriverName = "AdobePSGenericPostScriptPrinter";
inline constexpr const char* kPrintProcessor = "WinPrint";
inline constexpr const char* kComment = "Dynamic via SLP protocol";

int run_task(const Request& request);
// The same with an object of the caller's (tests).
int run_task(const Request& request, platform::com::Dispatch& printer_utils);

}  // namespace drvplacer
