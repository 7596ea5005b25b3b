/*
 * Starts test programs with fork and execv and collects what they write. run_program runs one to
 * the end, draining its standard output and error together, then reaps it. Child keeps one running
 * with only standard output piped, hands that output out line by line, and kills and reaps the
 * program on destruction if the test has not waited for it.
 */
#include "platform/registry/tests/child_process.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::registry::testing {
namespace {

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

Finished run_program(const std::string& program, const std::vector<std::string>& args, std::optional<uid_t> as_uid) {
  int out[2], err[2];
  Finished finished;
  // The pipes are close-on-exec, so only the dup2'd copies on descriptors 1 and 2 survive into the
  // program; when a pipe cannot be made, exit_code stays -1.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return finished;
  std::vector<char*> argv = argv_of(program, args);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Group before user, since setgid is refused once the process is no longer root; 126 marks a
    // failed switch and 127 a failed execv.
    if (as_uid && (setgid(*as_uid) != 0 || setuid(*as_uid) != 0)) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Closing the parent's write ends lets read report end of file once the child closes its own.
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&finished.out, &finished.err};
  int open_fds = 2;
  // Both pipes are polled together so that a child filling one is not stalled while the other is
  // read; poll skips a descriptor set to -1.
  while (open_fds > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  finished.exit_code = exit_code_of(status);
  return finished;
}

Child::Child(const std::string& program, const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<char*> argv = argv_of(program, args);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  out_fd_ = out[0];
}

Child::~Child() {
  if (pid_ > 0) {
    kill_now();
    wait();
  }
  if (out_fd_ >= 0) close(out_fd_);
}

std::optional<std::string> Child::read_line() {
  while (true) {
    std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[4096];
    ssize_t n = read(out_fd_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;  // a partial last line was never a whole report
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void Child::kill_now() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int Child::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  // Cleared so that the destructor and a second wait do not reap again.
  pid_ = -1;
  return exit_code_of(status);
}

}  // namespace platform::registry::testing
