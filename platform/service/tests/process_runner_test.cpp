// The real runner, with recording stubs in place of the service managers: nothing here ever
// reaches the machine's own services.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/service/process_runner.h"
#include "platform/service/service_control.h"
#include "testing/state_root.h"

namespace platform::service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in for systemctl: it logs its arguments and environment, reports the units active
// until it has been told to stop them, and leaves a daemon behind when it starts them, which
// keeps the output pipe open as a real service's daemon may.
constexpr const char* kSystemctlStub = R"(#!/bin/sh
here=$(dirname "$0")
echo "$*" >> "$here/calls"
case "$2" in
  is-active) grep -q -- "--no-ask-password stop " "$here/calls" && exit 3; exit 0 ;;
  stop) echo "LANG=$LANG PATH=$PATH" > "$here/environment"; exit 0 ;;
  start) sleep 60 & echo $! > "$here/daemon"; exit 0 ;;
  hang) exec sleep 60 ;;
esac
exit 0
)";

class ProcessRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stub_ = folder_.path() / "systemctl";
    std::ofstream(stub_) << kSystemctlStub;
    fs::permissions(stub_, fs::perms(0755));
  }

  std::string read(const char* name) const {
    std::ifstream in(folder_.path() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::ScopedStateRoot folder_{"service-runner"};
  fs::path stub_;
};

TEST_F(ProcessRunnerTest, AStopRunsTheManagerAndWaitsUntilTheServiceHasGone) {
  ProcessRunner runner;
  ServiceControl control(runner, InitSystem::Systemd, {stub_, "/nonexistent/service"}, {10s, 10ms});
  ASSERT_TRUE(control.stop(print_spooler()));
  EXPECT_EQ(read("calls"),
            "--no-ask-password is-active cups.service cups.socket cups.path\n"
            "--no-ask-password stop cups.service cups.socket cups.path\n"
            "--no-ask-password is-active cups.service cups.socket cups.path\n");
  // The manager runs with a fixed environment, whatever the caller's.
  EXPECT_EQ(read("environment"), "LANG=C PATH=/usr/sbin:/usr/bin:/sbin:/bin\n");
}

TEST_F(ProcessRunnerTest, ADaemonLeftHoldingTheOutputDoesNotHoldTheCommand) {
  ProcessRunner runner(10s);
  CommandResult result = runner.run({stub_.string(), "--no-ask-password", "start", "cups.service"});
  EXPECT_FALSE(result.error) << result.error.message();
  EXPECT_EQ(result.exit_code, 0);
  if (pid_t daemon = std::atoi(read("daemon").c_str()); daemon > 0) ::kill(daemon, SIGKILL);
}

TEST_F(ProcessRunnerTest, ACommandPastItsLimitIsKilled) {
  ProcessRunner runner(200ms);
  CommandResult result = runner.run({stub_.string(), "--no-ask-password", "hang"});
  EXPECT_EQ(result.error, std::errc::timed_out);
  EXPECT_EQ(result.exit_code, -1);
}

TEST_F(ProcessRunnerTest, OnlyAbsoluteProgramsRun) {
  ProcessRunner runner;
  EXPECT_EQ(runner.run({"systemctl", "stop"}).error, std::errc::invalid_argument);
  EXPECT_EQ(runner.run({}).error, std::errc::invalid_argument);
  EXPECT_EQ(runner.run({"/nonexistent/systemctl"}).error, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace platform::service
