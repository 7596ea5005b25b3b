#pragma once
// The termination request of a program that runs someone else's event loop (a toolkit's): a
// handler writes the number of each termination signal into a pipe, and the loop watches the
// pipe's read end. Unlike TerminationSignals nothing is blocked, so threads the toolkit starts
// at any time and the programs it starts keep the usual signal mask; a started program gets
// the default actions back when it executes its image.

#include <csignal>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/files/unique_fd.h"

namespace platform::eventloop {

class TerminationPipe {
 public:
  // Catches the signals `numbers` until the pipe is destroyed, when their former actions
  // return. One pipe per process at a time: a second fails with device_or_resource_busy.
  static std::unique_ptr<TerminationPipe> catch_signals(std::error_code& ec,
                                                        std::vector<int> numbers = {SIGTERM, SIGINT, SIGHUP});
  ~TerminationPipe();
  TerminationPipe(const TerminationPipe&) = delete;
  TerminationPipe& operator=(const TerminationPipe&) = delete;

  // Readable once a signal arrived.
  int fd() const { return read_end_.get(); }
  // The signals that arrived since the last call, in order of arrival; empties the pipe.
  std::vector<int> take();

  struct Key {
   private:
    Key() = default;
    friend class TerminationPipe;
  };
  TerminationPipe(Key, files::UniqueFd read_end, files::UniqueFd write_end)
      : read_end_(std::move(read_end)), write_end_(std::move(write_end)) {}

 private:
  struct Caught {
    int signal;
    struct sigaction former;
  };
  files::UniqueFd read_end_;
  files::UniqueFd write_end_;
  std::vector<Caught> caught_;
};

}  // namespace platform::eventloop
