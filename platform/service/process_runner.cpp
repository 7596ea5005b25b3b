#include "platform/service/process_runner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/process/spawn.h"

namespace platform::service {
namespace {

using Clock = std::chrono::steady_clock;

// Enough for any message of a service manager; the rest is dropped.
constexpr std::size_t kOutputLimit = 64 * 1024;

// The manager's texts in one language, whatever the caller's locale.
const std::vector<std::string> kEnvironment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C", "LC_ALL=C"};

void read_available(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::size_t room = kOutputLimit - std::min(kOutputLimit, output.size());
    output.append(buffer, std::min(static_cast<std::size_t>(n), room));
  }
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Output until the child ends: a daemon started by the command may keep the pipe open long
// after the command itself has returned, so the child's end, not the pipe's, decides.
bool collect_until_exit(int pipe_fd, int child_fd, Clock::time_point deadline, std::string& output) {
  for (;;) {
    pollfd fds[2] = {{pipe_fd, POLLIN, 0}, {child_fd, POLLIN, 0}};
    int ready = ::poll(fds, 2, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (fds[0].revents != 0) read_available(pipe_fd, output);
    if (fds[1].revents != 0) {
      read_available(pipe_fd, output);
      return true;
    }
    if (Clock::now() >= deadline) return false;
  }
}

}  // namespace

CommandResult ProcessRunner::run(const std::vector<std::string>& argv) {
  CommandResult result;
  if (argv.empty() || argv.front().empty() || argv.front().front() != '/') {
    result.error = std::make_error_code(std::errc::invalid_argument);
    return result;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    result.error = {errno, std::system_category()};
    return result;
  }
  files::UniqueFd read_end(ends[0]), write_end(ends[1]);
  process::SpawnOptions options;
  options.argv = argv;
  options.environment = kEnvironment;
  options.stdin_fd = process::kNullStream;
  options.stdout_fd = options.stderr_fd = write_end.get();
  auto child = process::spawn(options, result.error);
  write_end.reset();
  if (!child) return result;
  if (!collect_until_exit(read_end.get(), child->fd(), Clock::now() + limit_, result.output)) {
    (void)child->kill(SIGKILL);  // it may have ended meanwhile; it is reaped either way
    result.error = std::make_error_code(std::errc::timed_out);
  }
  std::error_code ec;
  auto status = child->wait(ec);
  if (!result.error && status && status->exited())
    result.exit_code = status->code;
  else if (!result.error)
    result.error = ec ? ec : std::make_error_code(std::errc::interrupted);
  return result;
}

}  // namespace platform::service
