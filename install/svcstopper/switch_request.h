#pragma once
// Svcstopper's command line. Options are whole arguments after the program path ('-' or '/'
// and a name, any letter case); the first of "RegServer", "UnregServer", "Stop" and "Start"
// decides and ends the scan, every other option is skipped. "Stop x" as one argument is no
// "Stop".

#include <span>
#include <string>

namespace svcstopper {

enum class SwitchRequest { None, Register, Unregister, Stop, Start };

SwitchRequest scan_switches(std::span<const std::string> args);

}  // namespace svcstopper
