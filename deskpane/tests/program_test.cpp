// The deskpane program as processes, on Qt's offscreen platform: one instance per user, the
// hand-over of a second start's arguments, and the end on a posted WM_CLOSE.

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "deskpane/app/product_key.h"
#include "deskpane/app/single_instance.h"
#include "deskpane/tests/library_fixture.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/spawn.h"

extern char** environ;

namespace deskpane {
namespace {

using namespace std::chrono_literals;
namespace process = platform::process;

class DeskpaneProgramTest : public testing::LibraryTest {
 protected:
  void TearDown() override {
    for (auto& child : children_) {
      std::error_code ec;
      if (!child.try_wait(ec)) {
        child.kill(SIGKILL);
        child.wait(ec);
      }
    }
    LibraryTest::TearDown();
  }

  process::Child& start(std::vector<std::string> arguments = {}) {
    process::SpawnOptions options;
    options.argv = {DESKPANE_PROGRAM};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    for (char** entry = environ; *entry; ++entry) options.environment.emplace_back(*entry);
    options.environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    options.environment.emplace_back(std::string("LSAN_OPTIONS=suppressions=") + QT_LEAKS_SUPPRESSIONS);
    std::error_code ec;
    auto child = process::spawn(options, ec);
    EXPECT_TRUE(child) << ec.message();
    children_.push_back(std::move(*child));
    return children_.back();
  }

  static std::optional<process::ExitStatus> end_of(process::Child& child, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto status = child.try_wait(ec)) return status;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  static std::optional<pid_t> wait_for_status_window() {
    for (int i = 0; i < 1000; ++i) {
      if (auto window = find_running_status_window()) return window;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  std::list<process::Child> children_;  // stable references
};

TEST_F(DeskpaneProgramTest, ASecondStartHandsItsArgumentsOverAndEnds) {
  add_queue("Office");
  process::Child& first = start();
  ASSERT_TRUE(wait_for_status_window()) << "the first instance shows no status window";
  process::Child& second = start({"alpha,00000012", "beta"});
  const auto status = end_of(second, 30s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (process::ExitStatus{0, 0}));
  EXPECT_EQ(read_cmd_line(), "alpha,00000012 beta ");
  std::error_code ec;
  EXPECT_FALSE(first.try_wait(ec)) << "the first instance runs on";

  // A WM_CLOSE posted to the hidden application window ends the program.
  const auto application = platform::ipc::find_window(kApplicationClass, kApplicationTitle);
  ASSERT_TRUE(application);
  ASSERT_FALSE(platform::ipc::post_thread_message(*application, platform::ipc::WM_CLOSE, 0, 0));
  const auto first_status = end_of(first, 30s);
  ASSERT_TRUE(first_status);
  EXPECT_EQ(*first_status, (process::ExitStatus{0, 0}));
}

TEST_F(DeskpaneProgramTest, TwoStartsAtTheSameMomentMakeOneInstance) {
  add_queue("Office");
  process::Child& one = start({"one"});
  process::Child& two = start({"two"});
  ASSERT_TRUE(wait_for_status_window());
  // The one that lost the lock waited for the other's window and handed over.
  std::optional<process::ExitStatus> ended;
  process::Child* running = nullptr;
  for (int i = 0; i < 1500 && !ended; ++i) {
    std::error_code ec;
    if ((ended = one.try_wait(ec))) running = &two;
    else if ((ended = two.try_wait(ec))) running = &one;
    else std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(ended) << "both instances kept running";
  EXPECT_EQ(*ended, (process::ExitStatus{0, 0}));
  std::this_thread::sleep_for(300ms);
  std::error_code ec;
  EXPECT_FALSE(running->try_wait(ec)) << "the instance that won ended too";
  const std::string handed = read_cmd_line().value_or("");
  EXPECT_TRUE(handed == "one " || handed == "two ") << handed;
}

}  // namespace
}  // namespace deskpane
