#pragma once
// Closing a running program of the installation, for every user: each process that runs
// exactly that executable gets SIGTERM (the counterpart of a close message), through a process
// descriptor, so that a pid reused meanwhile is never signalled. There is no waiting.

#include <filesystem>
#include <string>
#include <vector>

namespace purgetool {

struct CloseReport {
  std::size_t closed = 0;             // processes asked to end
  std::vector<std::string> problems;  // "<pid>: <reason>" of those that could not be asked
};

CloseReport close_program(const std::filesystem::path& program);

}  // namespace purgetool
