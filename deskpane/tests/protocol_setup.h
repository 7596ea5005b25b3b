#pragma once
// The installation's protocols in the machine hive of a test's state root, as the set-up
// imports them; TargetDir stays the test's installation folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deskpane/tests/library_fixture.h"
#include "platform/registry/regscript.h"

namespace deskpane::testing {

inline void install_protocols(const std::filesystem::path& install) {
  std::stringstream script;
  script << std::ifstream(SPOOLCORE_SETUP_SCRIPT).rdbuf();
  std::vector<std::string> errors;
  ASSERT_EQ(reg::import_script(script.str(), errors), reg::Status::Ok);
  reg::RegKey machine;
  ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, kProduct, machine), reg::Status::Ok);
  machine.set_string("TargetDir", install.string());
}

}  // namespace deskpane::testing
