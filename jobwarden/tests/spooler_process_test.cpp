// The spooler subprocess gets its variables in an environment of its own: the program's own
// environment never changes while its store thread reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "jobwarden/printfile/spooler_process.h"
#include "platform/eventloop/event_loop.h"
#include "platform/process/environment.h"
#include "testing/state_root.h"

namespace jobwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SpoolerProcesses, TheSubprocessGetsItsVariablesAndThisProcessKeepsItsEnvironment) {
  platform::testing::ScopedStateRoot root("spooler-process");
  // The fake subspooler is copied in under the program name the spooler runs, and its plan file
  // tells it to exit without answering.
  fs::copy_file(FAKE_SUBSPOOL, root.path() / SpoolerProcesses::kProgram);
  std::ofstream(root.path() / "subspool.plan") << "exit\n";
  std::error_code ec;
  auto loop = platform::eventloop::EventLoop::create(ec);
  ASSERT_TRUE(loop) << ec.message();
  // This snapshot is taken before the start so that the check right after it can show that
  // starting the child left this process's environment unchanged.
  const auto before = platform::process::environment_entries();
  SpoolerProcesses spoolers(*loop);
  std::optional<std::uint32_t> ended;  // the child ends without answering ("exit")
  ASSERT_TRUE(spoolers.start(root.path().string(), {{"qsatmJobHandle", "7"}, {"qsatmDestName", "host"}},
                             [&](std::uint32_t status) { ended = status; }));
  EXPECT_EQ(platform::process::environment_entries(), before);

  // The deadline bounds the wait, so a child that never ends fails the assertion instead of
  // hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!ended && std::chrono::steady_clock::now() < deadline) loop->run_once(100);
  ASSERT_TRUE(ended);
  // The file is expected to hold the child's environment as name=value lines.
  std::ifstream env(root.path() / "subspool.env");
  const std::string text((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
  // The trailing newline makes the match whole, so a value such as 70 would not pass for 7.
  EXPECT_NE(text.find("qsatmJobHandle=7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("qsatmDestName=host\n"), std::string::npos) << text;
  // qsatmProcHandle was not passed in, so finding it shows that start adds it; only its name is
  // checked because its value is not known here.
  EXPECT_NE(text.find("qsatmProcHandle="), std::string::npos) << text;
}

}  // namespace
}  // namespace jobwarden
