/*
 * Gives each IpcTest its own state root, opened for traversal so that peers acting as other users
 * reach their folders, and, when run as root, a hive for the user the peers become. Peer spawns
 * the IPC_TEST_PEER program with this process's environment, which carries the test's state root,
 * and pipes its standard output back. read_line buffers partial reads until a whole line is there.
 * wait() reaps the peer and reports a death by signal as 128 plus the signal. The destructor kills
 * and reaps any peer not yet reaped.
 */
#include "platform/ipc/tests/ipc_test_env.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/runtime_location.h"
#include "testing/user_hive.h"

extern char** environ;

namespace platform::ipc::testing {

void IpcTest::SetUp() {
  state_root_.emplace("ipc", platform::testing::passable_temp_folder());
  root_ = state_root_->path();
  ASSERT_FALSE(root_.empty());
  // Other users' test peers must be able to traverse to their own folders.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                          std::filesystem::perms::others_exec);
  // The hive that records where nobody's runtime folder lies, for the peers that act as nobody.
  constexpr uid_t kNobody = 65534;  // the peers' "--as-nobody"
  if (::geteuid() == 0) {
    // Only root can make another user's hive; without it, peers running as that user would find no
    // recorded folder name.
    ASSERT_TRUE(platform::testing::make_user_hive(kNobody));
  }
}

void IpcTest::TearDown() { state_root_.reset(); }

std::filesystem::path runtime_folder_of(uid_t uid) {
  std::filesystem::path folder;
  // With record set, a name is drawn and recorded for this process's own uid but only read for any
  // other; the error is dropped, so a failure leaves the path empty.
  recorded_runtime_folder(uid, true, folder);
  return folder;
}

Peer::Peer(const std::vector<std::string>& args) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child, apart from the copy that dup2 puts on its
  // standard output, which does not keep the flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  out_.reset(pipe_fds[0]);
  // Our write end closes when child_end goes out of scope, so read() returns 0 once the child
  // exits.
  files::UniqueFd child_end(pipe_fds[1]);  // only the child writes: ours closes below
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_end.get(), 1);
  std::vector<std::string> full{IPC_TEST_PEER};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, IPC_TEST_PEER, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Peer::~Peer() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

std::optional<std::string> Peer::read_line(int timeout_ms) {
  for (;;) {
    // A line already buffered is returned without polling; any bytes after it wait for the next
    // call.
    if (auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd p{out_.get(), POLLIN, 0};
    // The timeout counts per poll, so a peer that writes slowly can take longer than timeout_ms
    // for one line.
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    char buffer[4096];
    ssize_t got = ::read(out_.get(), buffer, sizeof(buffer));
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

int Peer::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // After reaping, the pid may be reused, so reaped_ keeps kill_now and the destructor from
  // signalling it.
  reaped_ = true;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // For example, SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void Peer::kill_now() {
  // This does not reap; callers follow it with wait().
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

}  // namespace platform::ipc::testing
