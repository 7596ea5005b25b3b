// What the service manager is asked, beyond the installation's own table (svcstopper's
// tests): refusals keep the manager's words, a stop that never ends is bounded, and unit names
// from configuration are plain names only.

#include <gtest/gtest.h>

#include "platform/service/recording_runner.h"
#include "platform/service/service_control.h"

namespace platform::service {
namespace {

using namespace std::chrono_literals;

// The runner answers the stop with exit 1 and this output. The error becomes RequestFailed, and
// the detail keeps the text without its trailing newline.
TEST(ServiceControlTest, ARefusedStopKeepsTheManagersWords) {
  RecordingRunner runner;
  // An is-active exit of 0 reports the units as active, so the control goes on to ask for a stop.
  runner.answer("is-active", std::vector<int>{0});
  runner.answer("stop", std::vector<CommandResult>{{1, "Failed to stop cups.service: Access denied\n", {}}});
  ServiceResult result = ServiceControl(runner, InitSystem::Systemd).stop(print_spooler());
  EXPECT_EQ(result.error, ServiceError::RequestFailed);
  EXPECT_EQ(result.detail, "Failed to stop cups.service: Access denied");
}

TEST(ServiceControlTest, AStopThatNeverEndsIsBounded) {
  for (InitSystem init : {InitSystem::Systemd, InitSystem::SysV}) {
    RecordingRunner runner;  // the service stays active whatever is asked
    // The short limits keep the loop brief. More than two runner calls shows the service was asked
    // about again while waiting, before the stop gave up.
    ServiceResult result = ServiceControl(runner, init, {}, {20ms, 1ms}).stop(print_spooler());
    EXPECT_EQ(result.error, ServiceError::StopTimedOut);
    EXPECT_GT(runner.calls().size(), 2u);
  }
}

TEST(ServiceControlTest, AManagerThatCannotRunIsTheFailure) {
  RecordingRunner runner;
  // Status exit 3 reports the SysV service as not running, so the start script is run.
  runner.answer("status", std::vector<int>{3});
  // A start that cannot even be launched surfaces the runner's own generic error rather than a
  // ServiceError.
  runner.answer("start",
                std::vector<CommandResult>{{-1, {}, std::make_error_code(std::errc::no_such_file_or_directory)}});
  ServiceResult result = ServiceControl(runner, InitSystem::SysV).start(print_spooler());
  EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
}

TEST(ServiceUnitsTest, OnlyPlainUnitNamesBecomeServices) {
  EXPECT_EQ(service_of_unit("slpd"), (Service{"slpd", {"slpd.service"}, {"slpd.service"}}));
  EXPECT_EQ(service_of_unit("slp-client@main.service"),
            (Service{"slp-client@main", {"slp-client@main.service"}, {"slp-client@main.service"}}));
  // Each of these would reach the manager as an option, a path, a second word, a shell command or
  // a broken line.
  for (const char* bad :
       {"", ".service", "--force", "-slpd", ".hidden", "../slpd", "/etc/init.d/slpd", "slp d", "slpd;reboot", "slpd\n"})
    EXPECT_FALSE(service_of_unit(bad)) << bad;
  // 250 characters plus ".service" passes the 255 limit.
  EXPECT_FALSE(service_of_unit(std::string(250, 'a')));
}

TEST(ServiceControlTest, SystemdIsTheManagerWhereItsRuntimeFolderExists) {
  // Any folder that exists counts as systemd's runtime folder; a missing one means SysV.
  EXPECT_EQ(running_init_system("/proc"), InitSystem::Systemd);
  EXPECT_EQ(running_init_system("/nonexistent/systemd/system"), InitSystem::SysV);
}

}  // namespace
}  // namespace platform::service
