// The deskpane program as processes, on Qt's offscreen platform: one instance per user, the
// hand-over of a second start's arguments, and the end on a posted WM_CLOSE or on a termination
// signal.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "deskpane/instance/single_instance.h"
#include "deskpane/settings/form_settings.h"
#include "deskpane/settings/product_key.h"
#include "deskpane/tests/library_fixture.h"
#include "platform/identity/sid.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/spawn.h"
#include "testing/state_root.h"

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
        EXPECT_FALSE(child.kill(SIGKILL));
        EXPECT_TRUE(child.wait(ec)) << ec.message();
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

  // The window registrations left in the runtime folder by the process `pid` (its main
  // thread has the process's id), read without the search that removes stale ones.
  static std::vector<std::string> registrations_of(pid_t pid) {
    std::error_code ec;
    const auto folder = platform::ipc::RuntimeFolder::open(::geteuid(), false, ec);
    if (!folder) return {};
    std::vector<std::string> names;
    const std::string prefix = "win-" + std::to_string(pid) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(folder->path())) {
      if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename());
    }
    return names;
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

TEST_F(DeskpaneProgramTest, ATerminationSignalEndsItAsItsExitDoes) {
  add_queue("Office");
  const FormSettings settings("frmQSAStatus");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    // A value the window never reads back: only storing its settings at the end changes it.
    settings.set_number("tvwQueues.Width", -1);
    process::Child& child = start();
    ASSERT_TRUE(wait_for_status_window()) << "deskpane shows no status window";
    ASSERT_FALSE(registrations_of(child.pid()).empty());

    ASSERT_FALSE(child.kill(signal));
    const auto status = end_of(child, 30s);
    ASSERT_TRUE(status) << "deskpane runs on after the signal";
    EXPECT_EQ(*status, (process::ExitStatus{0, 0}));
    const auto width = settings.number("tvwQueues.Width");
    ASSERT_TRUE(width);
    EXPECT_GE(*width, 0) << "the window's settings were not stored";
    EXPECT_EQ(registrations_of(child.pid()), std::vector<std::string>{});
  }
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
    if ((ended = one.try_wait(ec)))
      running = &two;
    else if ((ended = two.try_wait(ec)))
      running = &one;
    else
      std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(ended) << "both instances kept running";
  EXPECT_EQ(*ended, (process::ExitStatus{0, 0}));
  std::this_thread::sleep_for(300ms);
  std::error_code ec;
  EXPECT_FALSE(running->try_wait(ec)) << "the instance that won ended too";
  const std::string handed = read_cmd_line().value_or("");
  EXPECT_TRUE(handed == "one " || handed == "two ") << handed;
}

// A first start in a state root where the user's settings store cannot be created (its folder
// is a file) names the store and why, not the instance lock that depends on it.
TEST(DeskpaneStart, AStoreThatCannotBeCreatedIsNamed) {
  const platform::testing::ScopedStateRoot root("deskpane-start");
  ASSERT_FALSE(root.path().empty());
  std::ofstream(root.path() / "users") << "a file where the users' folder belongs\n";
  const StartDecision decision = decide_start("", 0ms);
  EXPECT_FALSE(decision.lock.has_value());
  EXPECT_FALSE(decision.handed_over);
  const std::string hive = (root.path() / "users" / (platform::identity::sid_of_uid(::geteuid()) + ".hive")).string();
  EXPECT_EQ(decision.error.rfind("The settings store " + hive + " cannot be created: ", 0), 0u) << decision.error;
}

}  // namespace
}  // namespace deskpane
