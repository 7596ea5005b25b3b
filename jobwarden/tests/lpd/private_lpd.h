#pragma once
// Debian's BSD lpd for one test: started by private_lpd.sh in a private mount namespace with
// its own printcap, hosts.lpd, /dev, /run and spool folder below a fresh passable folder, on a
// free loopback port. The machine's own configuration and port 515 are never touched.
// Printing is stopped on its queue "lp", so every job stays in the spool folder as received.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <sys/types.h>

#include "platform/eventloop/tests/loopback_server.h"
#include "platform/process/spawn.h"
#include "testing/staging_folder.h"

namespace jobwarden::testing {

class PrivateLpd {
 public:
  PrivateLpd() : folder_("lpd") {
    for (int attempt = 0; attempt < 5 && pid_ == 0; ++attempt) Start();
    if (pid_ == 0) ADD_FAILURE() << "the private lpd did not start (is the Debian package lpr installed?)";
  }
  ~PrivateLpd() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  PrivateLpd(const PrivateLpd&) = delete;
  PrivateLpd& operator=(const PrivateLpd&) = delete;

  bool ok() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  std::filesystem::path spool() const { return folder_.path() / "spool" / "lp"; }
  // The files of the queue's spool folder whose names begin with `prefix` ("cfA", "dfA").
  std::map<std::string, std::string> files(const std::string& prefix) const {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(spool(), ec)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(prefix)) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out[name] = bytes.str();
    }
    return out;
  }

 private:
  void Start() {
    port_ = platform::eventloop::testing::unused_port();
    platform::process::SpawnOptions options;
    options.argv = {"/bin/sh", PRIVATE_LPD_SCRIPT, folder_.path().string(), std::to_string(port_)};
    options.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    // The daemon must not hold the test's output open: ctest waits for it to close.
    options.stdin_fd = options.stdout_fd = options.stderr_fd = platform::process::kNullStream;
    std::error_code ec;
    auto child = platform::process::spawn(options, ec);
    if (!child) {
      ADD_FAILURE() << "cannot run " << PRIVATE_LPD_SCRIPT << ": " << ec.message();
      return;
    }
    auto status = child->wait(ec);  // lpd goes to the background once it listens
    if (!status || status->code != 0) return;
    const auto pid_file = folder_.path() / "run" / "lpd.pid";
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(pid_file);
      pid_t pid = 0;
      if (in >> pid && pid > 0) {
        pid_ = pid;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  platform::testing::StagingFolder folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace jobwarden::testing
