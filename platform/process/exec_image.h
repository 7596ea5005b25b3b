#pragma once
// Everything the child needs between fork (or vfork) and execve, prepared beforehand in the
// parent: in the child only async-signal-safe calls may run, so nothing may be allocated there.

#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/process/spawn_options.h"

namespace platform::process {

class ExecImage {
 public:
  ExecImage() = default;
  // The pointer arrays point into this object's own strings: never copied or moved.
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  // False for an empty argv or any text holding a NUL.
  [[nodiscard]] bool prepare(const SpawnOptions& options);

  // Runs in the child: sets it up and starts the program. On failure writes the errno to
  // report_fd and ends the child with 127.
  [[noreturn]] void exec_in_child(int report_fd) const;

  // True when the child becomes another user before the program starts.
  bool switches_user() const { return switch_user_; }

 private:
  int set_up_streams() const;

  std::string program_;
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  std::string working_dir_;
  bool switch_user_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::vector<gid_t> groups_;
  bool detached_ = false;
  int streams_[3] = {kInheritStream, kInheritStream, kInheritStream};
};

}  // namespace platform::process
