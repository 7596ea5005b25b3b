#pragma once
// Hookport's command line: "-AP" (or "/AP") installs the monitor and its port, "-DP" removes
// them; options are whole arguments after the program path, in any letter case. When both
// are given, the one that comes last decides. Other options (such as "-Embedding") are
// skipped; "RegServer" and "UnregServer" belong to the frame.

#include <span>
#include <string>

namespace hookport {

enum class Mode { None, Install, Remove };

Mode mode_of(std::span<const std::string> args);

}  // namespace hookport
