// The installation tools run by a user without rights, against a scheduler that lets only its
// system group administer printers (as a machine's does): each fails with a non-zero exit and
// a reason, and the printers, the backend and the monitor's record stay as they were.

#include <sys/stat.h>

#include "install/hookport/tests/installation_fixture.h"
#include "spoolcore/private/monitor_port.h"
#include "testing/test_accounts.h"

namespace install_testing {
namespace {

constexpr const char* kMonitorKey = spoolcore::monitor_port::kMonitorKey.data();

class WithoutRightsTest : public InstallationTest {
 protected:
  WithoutRightsTest() { administration_ = platform::testing::Administration::SystemGroupOnly; }
  void SetUp() override {
    InstallationTest::SetUp();
    if (HasFatalFailure()) return;
    auto installed = run("hookport", {"-AP"});
    ASSERT_EQ(installed.code, 0) << installed.output;
    add_printer("other", "copyto:/var/tmp");
    auto account = platform::testing::ensure_test_account("pellanor-t25b");
    ASSERT_TRUE(account);
    std::error_code ec;
    user_ = platform::identity::credentials_of_uid(account->uid, ec);
    ASSERT_TRUE(user_) << ec.message();
  }

  // What a change would show: the printers with their devices and states, the backend's file
  // and the monitor's record in the machine hive.
  std::string witness() const {
    std::string seen = cupsd_.client({"lpstat", "-v"}).output + cupsd_.client({"lpstat", "-p"}).output;
    struct stat info {};
    if (::lstat(backend_file().c_str(), &info) == 0)
      seen += "backend " + std::to_string(info.st_uid) + " " + std::to_string(info.st_mode) + " " +
              std::to_string(info.st_size) + "\n";
    reg::RegKey key;
    std::string driver, port;
    if (reg::open_key(reg::RootKey::LocalMachine, kMonitorKey, reg::Access::Read, key) == reg::Status::Ok) {
      key.get_string("Driver", driver);
      key.get_string("1", port);
      seen += "monitor " + driver + " port " + port + "\n";
    }
    return seen;
  }

  struct Refusal {
    const char* program;
    std::vector<std::string> args;
    const char* reason;  // what the user is told
  };
  void expect_refused_changing_nothing(const Refusal& refusal) {
    SCOPED_TRACE(std::string(refusal.program) + " " + refusal.args.front());
    const std::string before = witness();
    auto refused = run(refusal.program, refusal.args, user_);
    EXPECT_NE(refused.code, 0) << refused.output;
    EXPECT_NE(refused.output.find(refusal.reason), std::string::npos) << refused.output;
    EXPECT_EQ(witness(), before);
  }

  std::optional<platform::identity::Credentials> user_;
};

TEST_F(WithoutRightsTest, EveryChangeIsRefusedWithItsReasonAndNothingChanges) {
  // With no printer on the port, installing again would replace the backend.
  expect_refused_changing_nothing({"hookport", {"-AP"}, "Access denied."});

  add_printer("bound", "pellanor:/Pella?was=copyto%3A%2Ftmp");
  ASSERT_NE(witness().find("pellanor:/Pella?was="), std::string::npos);
  const Refusal refusals[] = {
      {"drvplacer", {"-AP", "Office Printer"}, "Error: Access denied. (Office_Printer: "},
      {"drvplacer", {"-RB", "bound"}, "Access denied. (bound: "},
      {"hookport", {"-DP"}, "Access denied. (bound: "},
      // An upgrade's install over printers that use the port.
      {"hookport", {"-AP"}, "Access denied."},
      {"svcstopper", {"-Stop"}, "RegUtils::OpenSCManager() Error: Access denied."},
      {"svcstopper", {"-Start"}, "RegUtils::OpenSCManager() Error: Access denied."},
  };
  for (const Refusal& refusal : refusals) expect_refused_changing_nothing(refusal);
}

}  // namespace
}  // namespace install_testing
