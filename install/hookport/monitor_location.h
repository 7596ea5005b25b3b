#pragma once
// Where Hookport finds what it installs, from the machine registry: the monitor library in the
// installation folder (TargetDir), and the port name that the shared library stored.

#include <filesystem>
#include <optional>
#include <string>

namespace hookport {

// TargetDir/libportcatcher.so. Without a TargetDir, the folder of Hookport's own program
// (never the current folder, where anybody may have put a library). Nothing, with the reason,
// when TargetDir is not an absolute path.
[[nodiscard]] std::optional<std::filesystem::path> monitor_library(std::string& error);

// PortName of VirtualPrinterPort, else "Pella".
std::string stored_port_name();

}  // namespace hookport
