/*
 * Copies the spawn options in the parent and builds the NUL-terminated pointer arrays that execve
 * needs. In the child it then applies them in a fixed order: new session, the three standard
 * streams, user switch, working folder, marking the other descriptors close-on-exec, signal reset,
 * then execve. Any step that fails writes its errno to report_fd and exits with 127, so the parent
 * learns why the program did not start.
 */
#include "platform/process/exec_image.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/identity/become_user.h"
#include "platform/identity/child_report.h"

namespace platform::process {
namespace {

bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Each pointer points into its string's own buffer, and the array ends with the nullptr that
// execve expects. The pointers stay valid only while `texts` is neither resized nor moved.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Makes `fd` the child's stream `target`; the descriptor loses close-on-exec either way.
int place_stream(int fd, int target) {
  // The child keeps the caller's descriptor at `target` as it is, close-on-exec flag included.
  if (fd == kInheritStream) return 0;
  if (fd == kNullStream) {
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) return errno;
    // If open already returned `target` (for example 0 when stdin was closed), the descriptor
    // stays where it is, and dup2 and close are skipped.
    if (null_fd != target) {
      if (::dup2(null_fd, target) < 0) return errno;
      ::close(null_fd);
    }
    return 0;
  }
  // dup2 of a descriptor onto itself changes nothing and would leave close-on-exec set, so the
  // flag is cleared directly instead.
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0 ? 0 : errno;
  return ::dup2(fd, target) < 0 ? errno : 0;
}

// Ignored signals and the blocked mask survive execve; the program starts with neither.
void reset_signals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void fail(int report_fd, int err) {
  identity::report_to_parent(report_fd, err);
  ::_exit(127);
}

}  // namespace

bool ExecImage::prepare(const SpawnOptions& options) {
  if (options.argv.empty()) return false;
  // Example: argv {"ls", "-l"} with no program gives program_ "ls". It is taken relative to the
  // working folder, since execve makes no PATH search.
  program_ = options.program.empty() ? options.argv.front() : options.program.string();
  args_ = options.argv;
  env_ = options.environment;
  working_dir_ = options.working_dir.string();
  if (program_.empty() || has_nul(program_) || has_nul(working_dir_)) return false;
  for (const auto& text : args_)
    if (has_nul(text)) return false;
  for (const auto& text : env_)
    if (has_nul(text)) return false;
  // Built only after args_ and env_ hold their final contents, because the pointers point into
  // those strings.
  argv_ = pointers_to(args_);
  envp_ = pointers_to(env_);
  if (options.credentials) {
    switch_user_ = true;
    uid_ = options.credentials->uid;
    gid_ = options.credentials->gid;
    groups_ = options.credentials->groups;
  }
  detached_ = options.detached;
  streams_[0] = options.stdin_fd;
  streams_[1] = options.stdout_fd;
  streams_[2] = options.stderr_fd;
  return true;
}

int ExecImage::set_up_streams() const {
  for (int target = 0; target < 3; ++target)
    if (int err = place_stream(streams_[target], target)) return err;
  return 0;
}

void ExecImage::exec_in_child(int report_fd) const {
  if (detached_ && ::setsid() < 0) fail(report_fd, errno);
  if (int err = set_up_streams()) fail(report_fd, err);
  if (switch_user_) {
    if (int err = identity::become_user_raw(uid_, gid_, groups_.data(), groups_.size())) fail(report_fd, err);
  }
  // After the switch, so that the folder is entered with the user's own rights.
  if (!working_dir_.empty() && ::chdir(working_dir_.c_str()) != 0) fail(report_fd, errno);
  // No descriptor of ours beyond the three streams reaches the program.
  ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  reset_signals();
  ::execve(program_.c_str(), argv_.data(), envp_.data());
  // Reached only when execve returned, so errno holds its failure.
  fail(report_fd, errno);
}

}  // namespace platform::process
