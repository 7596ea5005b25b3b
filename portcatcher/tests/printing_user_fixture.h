#pragma once
// What the tests of the monitor and of the backend both stand on: the test user who prints,
// whose hive holds a queue with the printer "Office Printer" mapped to it, and the installation
// folder of the state root with its spool folder (root's, 1733, so users can submit) and the
// runtime folder every user writes (1777), in a state root the test user can pass through.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/identity/credentials.h"
#include "portcatcher/tests/user_registry.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

namespace portcatcher::testing {

class PrintingUserTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kQueue = 0x00C0FFEE;
  static constexpr const char* kPrinter = "Office Printer";

  // The test user, or a fatal failure.
  void open_test_account() {
    std::string error;
    user_ = platform::testing::test_account_credentials("pellanor-t15a", error);
    ASSERT_TRUE(user_) << error;
  }

  // The state root (PELLANOR_ROOT names it until the test ends), where every user can pass: the
  // test user reaches the spool folder and the files it prints there.
  void open_state_root(std::string_view prefix) {
    state_root_.emplace(prefix, platform::testing::passable_temp_folder());
    ASSERT_FALSE(state_root_->path().empty()) << "no state root";
    std::filesystem::permissions(state_root_->path(), std::filesystem::perms(0755));
  }

  // The installation folder `root`/install, named TargetDir, and the user's queue and printer
  // map; PELLANOR_ROOT names `root` already.
  void install_into(const std::filesystem::path& root) const {
    std::filesystem::create_directories(root / "install/Spool");
    std::filesystem::create_directories(root / "run");
    ::chmod((root / "install/Spool").c_str(), 01733);
    ::chmod((root / "run").c_str(), 01777);
    machine_key("Software\\Corvane\\Pellanor").set_string("TargetDir", (root / "install").string());
    registry().add_queue(kQueue);
    map_printer(kPrinter, kQueue);
  }

  void map_printer(const std::string& printer, std::uint32_t queue) const { registry().map_printer(printer, queue); }
  std::vector<StoredJob> jobs() const { return registry().jobs(); }
  UserRegistry registry() const { return UserRegistry(user_->sid()); }

  std::optional<platform::identity::Credentials> user_;
  std::optional<platform::testing::ScopedStateRoot> state_root_;
};

}  // namespace portcatcher::testing
