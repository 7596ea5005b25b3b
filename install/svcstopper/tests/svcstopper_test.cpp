// Svcstopper's switches against a recording service manager: which commands run, which box
// is shown and the exit code, with systemd and without, for the spooler and the SLP client.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install/svcstopper/named_service.h"
#include "install/svcstopper/service_switch.h"
#include "install/svcstopper/switch_request.h"
#include "platform/msgbox/msgbox.h"
#include "platform/registry/registry.h"
#include "platform/service/recording_runner.h"
#include "testing/state_root.h"

namespace svcstopper {
namespace {

using platform::service::InitSystem;
namespace reg = platform::registry;
namespace msgbox = platform::msgbox;

// The recording runner sees whole command lines, so expected calls are built from these prefixes.
constexpr const char* kCtl = "/usr/bin/systemctl --no-ask-password ";
constexpr const char* kSvc = "/usr/sbin/service ";

// answers gives, for each verb, the results handed to that verb's calls one after another; calls
// is the exact list of commands expected; boxes are the recorded boxes as lines.
struct Case {
  const char* name;
  InitSystem init;
  SwitchRequest request;
  const char* slp_unit;  // configured SLP client unit, or nullptr
  std::vector<std::pair<std::string, std::vector<platform::service::CommandResult>>> answers;  // per verb
  std::vector<std::string> calls;
  int exit_code;
  std::vector<std::string> boxes;  // their stderr lines
};

class SvcstopperTest : public ::testing::Test {
 protected:
  // Boxes are recorded instead of shown. TearDown removes the provider so later tests do not
  // record into this fixture's recorder.
  void SetUp() override { msgbox::set_provider(boxes_); }
  void TearDown() override { msgbox::set_provider(nullptr); }

  // Writes the UnitName value that service_named reads for the SLP client.
  void configure_slp_unit(const char* unit) {
    reg::RegKey key;
    ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, kSlpKey, key), reg::Status::Ok);
    ASSERT_EQ(key.set_string(kSlpUnitValue, unit), reg::Status::Ok);
  }

  std::vector<std::string> box_lines() const {
    std::vector<std::string> lines;
    for (const auto& box : boxes_->boxes()) lines.push_back(msgbox::line_of(box));
    return lines;
  }

  platform::testing::ScopedStateRoot root_{"svcstopper"};
  std::shared_ptr<msgbox::RecordingProvider> boxes_ = std::make_shared<msgbox::RecordingProvider>();
};

// A command result with an exit code and optional output.
platform::service::CommandResult r(int exit_code, std::string output = {}) {
  return {exit_code, std::move(output), {}};
}
std::string ctl(const std::string& rest) { return kCtl + rest; }
std::string svc(const std::string& rest) { return kSvc + rest; }

// The spooler's systemd units: is-active and stop take all three, start takes them socket first
// and service last, and status asks only cups.service.
const std::string kAll = "cups.service cups.socket cups.path";
const std::string kNotRunningBox =
    "WARNING: Monitor Install: RegUtils::ControlService(STOP): Error: The service is not running.";

// Worked cases: "systemd stop" sees is-active answer 0, stops, then sees 3, so the stop held and
// the exit code is 0. "When inactive" gets 3 first, then status 3 means installed but not running,
// giving the warning and 0, while status 4 means not installed, giving an error and 1. Under SysV,
// status 1 with "unrecognized service" counts as not installed, and an SLP client that is not
// installed is no failure. "--force" is rejected as a unit name before any SLP command runs, so
// that case ends with 1.
TEST_F(SvcstopperTest, SwitchesRunTheseCommandsAndEndWithTheseCodes) {
  // A table of cases laid out by hand, one case to a row or a few.
  // clang-format off
  const std::vector<Case> cases = {
      {"systemd stop", InitSystem::Systemd, SwitchRequest::Stop, nullptr, {{"is-active", {r(0), r(3)}}},
       {ctl("is-active " + kAll), ctl("stop " + kAll), ctl("is-active " + kAll)}, 0, {}},
      {"systemd stop when inactive", InitSystem::Systemd, SwitchRequest::Stop, nullptr,
       {{"is-active", {r(3)}}, {"status", {r(3)}}}, {ctl("is-active " + kAll), ctl("status cups.service")}, 0,
       {kNotRunningBox}},
      {"systemd stop without CUPS", InitSystem::Systemd, SwitchRequest::Stop, nullptr,
       {{"is-active", {r(3)}}, {"status", {r(4)}}}, {ctl("is-active " + kAll), ctl("status cups.service")}, 1,
       {"ERROR: Monitor Install: RegUtils::OpenService(): Error: The service is not installed."}},
      {"systemd start", InitSystem::Systemd, SwitchRequest::Start, "slpd", {{"status", {r(3)}}},
       {ctl("status cups.service"), ctl("start cups.socket cups.path cups.service"), ctl("status slpd.service"),
        ctl("start slpd.service")},
       0, {}},
      {"systemd start, SLP unit not configured", InitSystem::Systemd, SwitchRequest::Start, nullptr,
       {{"status", {r(3)}}}, {ctl("status cups.service"), ctl("start cups.socket cups.path cups.service")}, 0, {}},
      {"systemd start, SLP unit not installed", InitSystem::Systemd, SwitchRequest::Start, "slpd",
       {{"status", {r(3), r(4)}}},
       {ctl("status cups.service"), ctl("start cups.socket cups.path cups.service"), ctl("status slpd.service")}, 0,
       {}},
      {"systemd start that fails still starts the SLP client", InitSystem::Systemd, SwitchRequest::Start, "slpd",
       {{"status", {r(3)}}, {"start", {r(1), r(0)}}},
       {ctl("status cups.service"), ctl("start cups.socket cups.path cups.service"), ctl("status slpd.service"),
        ctl("start slpd.service")},
       1,
       {"ERROR: Monitor Install: RegUtils::StartService(): Error: The service manager could not carry out the "
        "request."}},
      {"SysV stop", InitSystem::SysV, SwitchRequest::Stop, nullptr, {{"status", {r(0), r(3)}}},
       {svc("cups status"), svc("cups stop"), svc("cups status")}, 0, {}},
      {"SysV stop when inactive", InitSystem::SysV, SwitchRequest::Stop, nullptr, {{"status", {r(3)}}},
       {svc("cups status"), svc("cups status")}, 0, {kNotRunningBox}},
      {"SysV start", InitSystem::SysV, SwitchRequest::Start, "slpd", {{"status", {r(3)}}},
       {svc("cups status"), svc("cups start"), svc("slpd status"), svc("slpd start")}, 0, {}},
      {"SysV start, SLP unit not installed", InitSystem::SysV, SwitchRequest::Start, "slpd.service",
       {{"status", {r(3), r(1, "slpd: unrecognized service\n")}}},
       {svc("cups status"), svc("cups start"), svc("slpd status")}, 0, {}},
      {"SLP unit that is no plain name", InitSystem::Systemd, SwitchRequest::Start, "--force",
       {{"status", {r(3)}}}, {ctl("status cups.service"), ctl("start cups.socket cups.path cups.service")}, 1,
       {"ERROR: Monitor Install: RegUtils::OpenService(): Error: Invalid argument (the configured unit name is not "
        "a plain unit name)"}},
      {"no switch", InitSystem::Systemd, SwitchRequest::None, "slpd", {}, {}, 0, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Names the case in any failure message of this turn.
    SCOPED_TRACE(c.name);
    boxes_->clear();
    // Removed for each case so a unit configured by an earlier case is not seen; nullptr cases run
    // with no key at all.
    reg::delete_key_tree(reg::RootKey::LocalMachine, kSlpKey);
    if (c.slp_unit) configure_slp_unit(c.slp_unit);
    platform::service::RecordingRunner runner;
    for (const auto& [verb, codes] : c.answers) runner.answer(verb, codes);
    // A fresh runner and control for each case, so recorded calls and queued answers do not carry
    // over.
    platform::service::ServiceControl control(runner, c.init, {}, {std::chrono::seconds(1), {}});
    RegUtils utils(control);
    // Rights are left at their default of true, so the commands actually run.
    EXPECT_EQ(switch_services(c.request, utils), c.exit_code);
    EXPECT_EQ(runner.calls(), c.calls);
    EXPECT_EQ(box_lines(), c.boxes);
  }
}

// Without rights, both requests must end with exit code 1 and one access-denied box, with no
// command run.
TEST_F(SvcstopperTest, AUserWithoutRightsIsToldAtOnceAndNothingRuns) {
  for (SwitchRequest request : {SwitchRequest::Stop, SwitchRequest::Start}) {
    boxes_->clear();
    platform::service::RecordingRunner runner;
    platform::service::ServiceControl control(runner, InitSystem::Systemd, {}, {std::chrono::seconds(1), {}});
    RegUtils utils(control);
    EXPECT_EQ(switch_services(request, utils, /*may_control_services=*/false), 1);
    EXPECT_TRUE(runner.calls().empty());
    EXPECT_EQ(box_lines(),
              std::vector<std::string>{"ERROR: Monitor Install: RegUtils::OpenSCManager() Error: Access denied."});
  }
}

// Rows show the rules. The path in argv[0] never counts, even when it contains "-Stop". Letter
// case does not matter. "/Stop x" and "/Stopx" are no switch, and "Stop" has no prefix. Unknown
// options such as "-Embedding" are skipped, and the first known switch wins over later ones.
TEST(SwitchRequestTest, TheFirstWholeSwitchAfterTheProgramPathDecides) {
  struct Row {
    std::vector<std::string> args;
    SwitchRequest request;
  };
  const std::vector<Row> rows = {
      {{"/opt/-Stop/svcstopper", "/stop"}, SwitchRequest::Stop},
      {{"svcstopper", "-START"}, SwitchRequest::Start},
      {{"svcstopper", "/Stop x"}, SwitchRequest::None},
      {{"svcstopper", "/Stopx", "Stop"}, SwitchRequest::None},
      {{"svcstopper", "-Embedding", "/Start", "/Stop"}, SwitchRequest::Start},
      {{"svcstopper", "/Stop", "/RegServer"}, SwitchRequest::Stop},
      {{"svcstopper", "/unregserver", "/Start"}, SwitchRequest::Unregister},
      {{"svcstopper", "-RegServer"}, SwitchRequest::Register},
      {{"-Stop"}, SwitchRequest::None},
  };
  // The last argument names the row in a failure.
  for (const Row& row : rows) EXPECT_EQ(scan_switches(row.args), row.request) << row.args.back();
}

}  // namespace
}  // namespace svcstopper
