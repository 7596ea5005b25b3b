#pragma once
// A runner for tests: it records every command and answers from a script instead of running
// anything. Answers are kept per verb (the third argument: "is-active", "stop", "status" of
// both managers); each command takes the next answer of its verb, the last one repeats, and a
// verb without answers gets exit code 0.

#include <map>
#include <string>
#include <vector>

#include "platform/service/command_runner.h"

namespace platform::service {

class RecordingRunner final : public CommandRunner {
 public:
  void answer(const std::string& verb, std::vector<CommandResult> results) { answers_[verb] = std::move(results); }
  void answer(const std::string& verb, std::vector<int> exit_codes) {
    std::vector<CommandResult> results;
    for (int code : exit_codes) results.push_back({code, {}, {}});
    answer(verb, std::move(results));
  }

  [[nodiscard]] CommandResult run(const std::vector<std::string>& argv) override {
    std::string line;
    for (const auto& word : argv) line += (line.empty() ? "" : " ") + word;
    calls_.push_back(line);
    auto found = argv.size() > 2 ? answers_.find(argv[2]) : answers_.end();
    if (found == answers_.end() || found->second.empty()) return {0, {}, {}};
    auto& queue = found->second;
    CommandResult result = queue.front();
    if (queue.size() > 1) queue.erase(queue.begin());
    return result;
  }

  // Every command run, as its words joined by blanks.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::map<std::string, std::vector<CommandResult>> answers_;
  std::vector<std::string> calls_;
};

}  // namespace platform::service
