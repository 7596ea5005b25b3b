#pragma once
// Runs a program of the build as a child process, with its output read through pipes.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::registry::testing {

struct Finished {
  int exit_code = -1;  // -1 when it ended by a signal
  std::string out;
  std::string err;
};

// Runs to the end; `as_uid` switches the child to that user first (needs root).
Finished run_program(const std::string& program, const std::vector<std::string>& args,
                     std::optional<uid_t> as_uid = std::nullopt);

// A running child whose standard output is read line by line.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  std::optional<std::string> read_line();  // nothing at the end of its output
  void kill_now();                         // SIGKILL
  int wait();                              // exit code, -1 after a signal

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string pending_;
};

}  // namespace platform::registry::testing
