#pragma once
// Test scaffolding: a fresh state root per test, and peer processes (the ipc_test_peer program)
// whose standard output the test reads line by line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "platform/files/unique_fd.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"

namespace platform::ipc::testing {

// Gives each test its own PELLANOR_ROOT, inherited by the peers it starts.
class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::optional<platform::testing::ScopedStateRoot> state_root_;
  std::filesystem::path root_;
};

// The runtime folder of `uid` as its hive records it (this process's own user: recorded now
// when it is not yet); empty when there is none.
std::filesystem::path runtime_folder_of(uid_t uid);

class Peer {
 public:
  // Starts ipc_test_peer with these arguments.
  explicit Peer(const std::vector<std::string>& args);
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer();

  pid_t pid() const { return pid_; }
  // The next line of its output (without the line break), or nothing at its end or after
  // `timeout_ms`.
  std::optional<std::string> read_line(int timeout_ms = 10000);
  // Waits for its end; its exit code, or 128 + signal.
  int wait();
  void kill_now();

 private:
  pid_t pid_ = -1;
  files::UniqueFd out_;
  std::string pending_;
  bool reaped_ = false;
};

}  // namespace platform::ipc::testing
