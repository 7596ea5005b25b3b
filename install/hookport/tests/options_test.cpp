// Hookport's options and where it finds the monitor library.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/hookport/hookport_options.h"
#include "install/hookport/monitor_location.h"
#include "install/portwright/name_match.h"
#include "platform/com/module_path.h"
#include "platform/registry/registry.h"
#include "testing/state_root.h"

namespace hookport {
namespace {

namespace reg = platform::registry;

// The first argument is the program path and is never read as an option. Matching ignores case,
// accepts '-' or '/', and needs the whole argument, so "-AP " and "-APX" do not match. Other
// arguments such as -Embedding are skipped.
TEST(HookportOptionsTest, WholeArgumentsInAnyCaseAndTheLastOfApAndDpDecides) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
  };
  const Case cases[] = {
      {{"/opt/x-AP/hookport", "-AP"}, Mode::Install},
      {{"hookport", "/ap"}, Mode::Install},
      {{"hookport", "-Dp"}, Mode::Remove},
      {{"hookport", "-AP", "-DP"}, Mode::Remove},
      {{"hookport", "-DP", "-AP"}, Mode::Install},
      {{"hookport", "-AP "}, Mode::None},
      {{"hookport", "-APX"}, Mode::None},
      {{"hookport", "AP"}, Mode::None},
      {{"hookport", "-Embedding", "-AP"}, Mode::Install},
      {{"/usr/lib/-DP/hookport"}, Mode::None},
      {{"hookport"}, Mode::None},
  };
  // The failing case's arguments are printed with it.
  for (const Case& c : cases) EXPECT_EQ(mode_of(c.args), c.mode) << ::testing::PrintToString(c.args);
}

// Quotes and a trailing separator are stripped and inner spaces are kept. A missing or empty
// quoted TargetDir falls back to the module's own folder, and a relative one is refused.
TEST(MonitorLocationTest, TargetDirQuotedOrNotWithOrWithoutASeparatorMissingOrRelative) {
  // The machine-hive values written below live under this state root.
  platform::testing::ScopedStateRoot root("pellanor-hookport-options");
  reg::RegKey key;
  ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, "Software\\Corvane\\Pellanor", key), reg::Status::Ok);
  // This is the folder of the running module, which is the expected fallback.
  const std::string own_folder = platform::com::module_path()->parent_path().string();
  struct Case {
    std::optional<std::string> target_dir;
    std::optional<std::string> library;  // nothing: refused
  };
  const Case cases[] = {
      {"\"/opt/pellanor\"", "/opt/pellanor/libportcatcher.so"},
      {"\"/opt/pellanor/\"", "/opt/pellanor/libportcatcher.so"},
      {"/opt/pellanor", "/opt/pellanor/libportcatcher.so"},
      {"/opt/pellanor/", "/opt/pellanor/libportcatcher.so"},
      {"\"/opt/pel lanor\"", "/opt/pel lanor/libportcatcher.so"},
      {std::nullopt, own_folder + "/libportcatcher.so"},
      {"\"\"", own_folder + "/libportcatcher.so"},
      {"opt/pellanor", std::nullopt},
      {"\"./pellanor\"", std::nullopt},
  };
  // Each case sets or deletes TargetDir first, so no value leaks from the case before it.
  for (const Case& c : cases) {
    if (c.target_dir)
      key.set_string("TargetDir", *c.target_dir);
    else
      key.delete_value("TargetDir");
    std::string error;
    auto library = monitor_library(error);
    ASSERT_EQ(library.has_value(), c.library.has_value()) << c.target_dir.value_or("(missing)") << ": " << error;
    if (library) {
      // The normalized form is compared, so spelling differences such as doubled separators do not
      // fail a case.
      EXPECT_EQ(library->lexically_normal().string(), *c.library) << c.target_dir.value_or("(missing)");
    }
  }

  // With no PortName stored the default is "Pella". A PortName under VirtualPrinterPort overrides
  // it.
  EXPECT_EQ(stored_port_name(), "Pella");
  reg::RegKey port;
  ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, "SOFTWARE\\Corvane\\Pellanor\\VirtualPrinterPort", port),
            reg::Status::Ok);
  port.set_string("PortName", "Pella7");
  EXPECT_EQ(stored_port_name(), "Pella7");
}

// "pellä" differs from "pella", and so does any prefix or list.
TEST(NameMatchTest, WholeNamesIgnoringCaseNeverAPrefix) {
  EXPECT_TRUE(portwright::names_match("pella", "Pella"));
  EXPECT_TRUE(portwright::names_match("Pellanor Virtual Monitor", "PELLANOR VIRTUAL MONITOR"));
  for (const char* entry : {"Pella2", "Pel", "Pella,LPT2:", "", "pellä"})
    EXPECT_FALSE(portwright::names_match("pella", entry)) << entry;
  // Two empty names never match, so an empty name selects no entry.
  EXPECT_FALSE(portwright::names_match("", ""));
}

}  // namespace
}  // namespace hookport
