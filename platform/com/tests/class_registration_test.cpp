/*
 * Tests that registering an app id, two classes and a type library writes each expected key and
 * value under the classes root, that unregistering one class removes only its own keys and may be
 * repeated, and that a relative LocalServer32 value counts as no server. Each test starts from
 * SetUp, which registers everything, and reads results back through text_at, key_exists and
 * local_server_of. The member root_ is constructed before gtest calls SetUp, so every registration
 * lands under the scoped state root.
 */
#include <gtest/gtest.h>

#include "platform/com/class_registration.h"
#include "platform/registry/registry.h"
#include "testing/state_root.h"

namespace platform::com {
namespace {

using registry::RootKey;
using registry::Status;

const Guid kApp = *Guid::parse("{11111111-2222-3333-4444-555555555555}");
const Guid kClass = *Guid::parse("{11111111-2222-3333-4444-666666666666}");
// A second class is registered so that the unregistering test can check that a neighbour's keys
// survive.
const Guid kOtherClass = *Guid::parse("{11111111-2222-3333-4444-777777777777}");
const Guid kLibrary = *Guid::parse("{11111111-2222-3333-4444-888888888888}");
const Guid kInterface = *Guid::parse("{11111111-2222-3333-4444-999999999999}");

// A path with a blank and a single quote: written as it is, never doubled or cut.
const std::filesystem::path kProgram = "/opt/o'brien tools/server";

// For "Thing" this gives the name "Thing Class", the ProgID "Srv.Thing.1" and the
// version-independent "Srv.Thing". These are exactly the rows the table below expects.
ClassEntry class_entry(const Guid& clsid, std::string prog) {
  return {clsid, prog + " Class", "Srv." + prog + ".1", "Srv." + prog, kApp, kProgram};
}

// Version "1.0" with one interface. The table expects HELPDIR to be kProgram's parent folder,
// "/opt/o'brien tools".
TypeLibraryEntry library() { return {kLibrary, "1.0", "Srv 1.0 Type Library", kProgram, {{kInterface, "IThing"}}}; }

// Gives nullopt both for a missing key and for a missing value, so a table row fails either way.
// An empty name reads the key's default value.
std::optional<std::string> text_at(const std::string& key_path, const std::string& name) {
  registry::RegKey key;
  if (registry::open_key(RootKey::ClassesRoot, key_path, registry::Access::Read, key) != Status::Ok)
    return std::nullopt;
  std::string text;
  if (key.get_string(name, text) != Status::Ok) return std::nullopt;
  return text;
}

bool key_exists(const std::string& key_path) {
  registry::RegKey key;
  return registry::open_key(RootKey::ClassesRoot, key_path, registry::Access::Read, key) == Status::Ok;
}

class ClassRegistration : public ::testing::Test {
 protected:
  // ASSERT_EQ stops the test at the first failing registration, so no test runs against a
  // half-written registry.
  void SetUp() override {
    ASSERT_EQ(register_app_id({kApp, "Srv", "Srv.EXE"}), S_OK);
    ASSERT_EQ(register_class(class_entry(kClass, "Thing")), S_OK);
    ASSERT_EQ(register_class(class_entry(kOtherClass, "Other")), S_OK);
    ASSERT_EQ(register_type_library(library()), S_OK);
  }
  testing::ScopedStateRoot root_{"com-registration"};
};

TEST_F(ClassRegistration, WritesEveryKeyAndValue) {
  const std::string app = kApp.text(), clsid = kClass.text(), lib = kLibrary.text(), iid = kInterface.text();
  struct Expected {
    std::string key, name, text;
  };
  const Expected table[] = {
      {"AppID\\" + app, "", "Srv"},
      {"AppID\\Srv.EXE", "AppID", app},
      {"Srv.Thing.1", "", "Thing Class"},
      {"Srv.Thing.1\\CLSID", "", clsid},
      {"Srv.Thing", "", "Thing Class"},
      {"Srv.Thing\\CLSID", "", clsid},
      {"CLSID\\" + clsid, "", "Thing Class"},
      {"CLSID\\" + clsid, "AppID", app},
      {"CLSID\\" + clsid + "\\ProgID", "", "Srv.Thing.1"},
      {"CLSID\\" + clsid + "\\VersionIndependentProgID", "", "Srv.Thing"},
      {"CLSID\\" + clsid + "\\LocalServer32", "", kProgram.string()},
      {"TypeLib\\" + lib + "\\1.0", "", "Srv 1.0 Type Library"},
      {"TypeLib\\" + lib + "\\1.0\\0\\win32", "", kProgram.string()},
      {"TypeLib\\" + lib + "\\1.0\\FLAGS", "", "0"},
      {"TypeLib\\" + lib + "\\1.0\\HELPDIR", "", "/opt/o'brien tools"},
      {"Interface\\" + iid, "", "IThing"},
      {"Interface\\" + iid + "\\TypeLib", "", lib},
      {"Interface\\" + iid + "\\TypeLib", "Version", "1.0"},
  };
  // The row's key and name are streamed into the failure message, so the failing row is named.
  for (const Expected& row : table) EXPECT_EQ(text_at(row.key, row.name), row.text) << row.key << " " << row.name;

  HRESULT hr = E_FAIL;
  // The stored server path must come back unchanged, quote and blank included.
  EXPECT_EQ(local_server_of(kClass, hr), kProgram);
  EXPECT_EQ(hr, S_OK);
}

TEST_F(ClassRegistration, UnregisteringRemovesOnlyWhatWasWritten) {
  ASSERT_EQ(unregister_class(class_entry(kClass, "Thing")), S_OK);
  ASSERT_EQ(unregister_type_library(library()), S_OK);
  ASSERT_EQ(unregister_app_id({kApp, "Srv", "Srv.EXE"}), S_OK);

  for (const std::string& gone :
       std::vector<std::string>{"CLSID\\" + kClass.text(), "Srv.Thing.1", "Srv.Thing", "TypeLib\\" + kLibrary.text(),
                                "Interface\\" + kInterface.text(), "AppID\\" + kApp.text(), "AppID\\Srv.EXE"})
    EXPECT_FALSE(key_exists(gone)) << gone;
  // The shared parent keys and the other class's keys must outlive the removal.
  for (const std::string& kept :
       std::vector<std::string>{"AppID", "CLSID", "TypeLib", "Interface", "CLSID\\" + kOtherClass.text(), "Srv.Other"})
    EXPECT_TRUE(key_exists(kept)) << kept;

  // hr starts at S_OK, so the check below shows that local_server_of really set
  // REGDB_E_CLASSNOTREG.
  HRESULT hr = S_OK;
  EXPECT_FALSE(local_server_of(kClass, hr));
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
  // Once more: nothing left to remove is no failure.
  EXPECT_EQ(unregister_class(class_entry(kClass, "Thing")), S_OK);
  EXPECT_EQ(unregister_type_library(library()), S_OK);
}

// Writes a LocalServer32 value that is not an absolute path. local_server_of must treat the class
// as unregistered rather than return it.
TEST_F(ClassRegistration, ARelativeServerPathIsNoServer) {
  registry::RegKey key;
  ASSERT_EQ(registry::create_key(RootKey::ClassesRoot, "CLSID\\" + kClass.text() + "\\LocalServer32", key), Status::Ok);
  ASSERT_EQ(key.set_string("", "server --flag"), Status::Ok);
  HRESULT hr = S_OK;
  EXPECT_FALSE(local_server_of(kClass, hr));
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace platform::com
