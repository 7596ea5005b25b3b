#pragma once
// Running a service manager's command: an argv vector whose first entry is an absolute
// program path, run to its end. Service control goes through this interface so that tests
// record the commands instead of touching the machine's real services.

#include <string>
#include <system_error>
#include <vector>

namespace platform::service {

struct CommandResult {
  int exit_code = -1;     // the program's exit code; -1 when it did not run to an exit
  std::string output;     // what it wrote on stdout and stderr, for messages
  std::error_code error;  // why it did not run or did not end (then exit_code is -1)
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  [[nodiscard]] virtual CommandResult run(const std::vector<std::string>& argv) = 0;
};

}  // namespace platform::service
