#pragma once
// The real runner: starts the program as a child (never through a shell, no PATH search)
// with a fixed, minimal environment, collects its output and waits for it, within a limit.

#include <chrono>

#include "platform/service/command_runner.h"

namespace platform::service {

class ProcessRunner final : public CommandRunner {
 public:
  // A command that has not ended after `limit` is killed and reported as timed out.
  explicit ProcessRunner(std::chrono::milliseconds limit = std::chrono::minutes(2)) : limit_(limit) {}
  [[nodiscard]] CommandResult run(const std::vector<std::string>& argv) override;

 private:
  std::chrono::milliseconds limit_;
};

}  // namespace platform::service
