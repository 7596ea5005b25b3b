#pragma once
// Shared pieces of the process tests: a scratch folder and running a child to its end
// while collecting what it writes.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/process/spawn.h"
#include "testing/staging_folder.h"

namespace platform::process::testing {

inline const char* kHelper = PROCESS_TEST_HELPER;

// A fresh folder that every user can enter (the tests start copies of programs as nobody).
class ScratchDir : public platform::testing::StagingFolder {
 public:
  ScratchDir() : StagingFolder("process") {}
};

struct Outcome {
  bool started = false;
  std::error_code error;
  ExitStatus status;
  std::string out;
};

// Starts the program with its stdout on a pipe, reads to the end and waits for it.
inline Outcome run(SpawnOptions options) {
  Outcome outcome;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return outcome;
  options.stdout_fd = pipe_fds[1];
  auto child = spawn(options, outcome.error);
  ::close(pipe_fds[1]);
  if (child) {
    outcome.started = true;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) outcome.out.append(buffer, n);
    std::error_code ec;
    outcome.status = child->wait(ec).value_or(ExitStatus{-1, -1});
  }
  ::close(pipe_fds[0]);
  return outcome;
}

inline SpawnOptions command(std::vector<std::string> argv) {
  SpawnOptions options;
  options.argv = std::move(argv);
  return options;
}

inline SpawnOptions helper(std::initializer_list<std::string> args) {
  SpawnOptions options;
  options.argv = {kHelper};
  options.argv.insert(options.argv.end(), args);
  return options;
}

}  // namespace platform::process::testing
