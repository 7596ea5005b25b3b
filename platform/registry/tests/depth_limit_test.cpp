// Key depth: keys lie at most 512 levels below their hive's root key, scripts that would go
// deeper are refused whole, and the writer walks any tree without recursion.
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "platform/identity/sid.h"
#include "platform/paths/state_paths.h"
#include "platform/registry/regscript.h"
#include "platform/registry/tests/test_root.h"

namespace platform::registry {
namespace {

class DepthLimitTest : public testing::StateRootTest {};

// `levels` names "k" joined by "\".
std::string chain(std::size_t levels) {
  std::string path;
  for (std::size_t i = 0; i < levels; ++i) path += i == 0 ? "k" : "\\k";
  return path;
}

TEST_F(DepthLimitTest, KeysReachFiveHundredTwelveLevelsAndNoDeeper) {
  struct Case {
    const char* name;
    std::string base;      // a key made first
    std::size_t relative;  // levels created below it in one call
    Status expected;
  };
  const Case cases[] = {
      {"512 levels at once", "HKCU", 512, Status::Ok},
      {"513 levels at once", "HKCU", 513, Status::InvalidParameter},
      {"below a key 500 deep, to 512", "HKCU\\" + chain(500), 12, Status::Ok},
      {"below a key 500 deep, to 513", "HKCU\\" + chain(500), 13, Status::InvalidParameter},
      {"below HKEY_CLASSES_ROOT, two levels down its hive, to 512", "HKCR", 510, Status::Ok},
      {"below HKEY_CLASSES_ROOT, to 513", "HKCR", 511, Status::InvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegKey base;
    ASSERT_EQ(create_key(c.base, base), Status::Ok);
    RegKey made;
    bool created = false;
    EXPECT_EQ(base.create(chain(c.relative), made, &created), c.expected);
    if (c.expected != Status::Ok) {
      EXPECT_FALSE(created);
      EXPECT_EQ(base.open(chain(c.relative), Access::Read, made), Status::NotFound);
    }
    const Status cleared = base.delete_tree("k");
    ASSERT_TRUE(cleared == Status::Ok || cleared == Status::NotFound);
  }
}

TEST_F(DepthLimitTest, AScriptDeeperThanTheLimitIsRefusedWhole) {
  std::string script = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Sound]\n\"v\"=\"1\"\n\n";
  for (std::size_t level = 1; level <= 600; ++level)
    script += "[HKEY_CURRENT_USER\\" + chain(level) + "]\n\"level\"=dword:00000001\n\n";
  std::vector<std::string> errors;
  EXPECT_EQ(import_script(script, errors), Status::InvalidParameter);
  ASSERT_EQ(errors.size(), 600u - 512u);
  // Each section takes three lines after the five of the header and the sound key.
  EXPECT_EQ(errors.front().rfind("line " + std::to_string(6 + 512 * 3) + ": ", 0), 0u) << errors.front().substr(0, 80);
  EXPECT_NE(errors.front().find("deeper than 512 levels"), std::string::npos);
  RegKey key;
  EXPECT_EQ(open_key("HKCU\\Software\\Sound", Access::Read, key), Status::NotFound);
  EXPECT_EQ(open_key("HKCU\\k", Access::Read, key), Status::NotFound);
}

// A hive file changed behind the registry's back into a chain of 30,000 keys.
TEST_F(DepthLimitTest, ADamagedHiveOfAnyDepthExportsWithoutExhaustingTheStack) {
  RegKey top;
  ASSERT_EQ(create_key("HKCU\\chain", top), Status::Ok);
  const auto file = paths::user_hive_file(identity::sid_of_uid(::geteuid()));
  ASSERT_TRUE(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file->c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  const char* sql =
      "INSERT INTO keys(id, parent, name, name_folded) "
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 30000) "
      "SELECT base.b + i, CASE WHEN i = 1 THEN base.top ELSE base.b + i - 1 END, 'k', 'K' FROM c, "
      "(SELECT (SELECT max(id) FROM keys) AS b, "
      "(SELECT id FROM keys WHERE parent = 1 AND name_folded = 'CHAIN') AS top) AS base";
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);

  std::string out;
  EXPECT_EQ(export_script("HKCU\\chain", out), Status::BadDatabase);
  EXPECT_NE(last_hive_error().find("deeper than 512 levels"), std::string::npos) << last_hive_error();
  EXPECT_LT(out.size(), 2'000'000u);  // 513 sections, not the square of 30,000 names
  EXPECT_EQ(delete_key_tree(RootKey::CurrentUser, "chain"), Status::Ok);
}

}  // namespace
}  // namespace platform::registry
