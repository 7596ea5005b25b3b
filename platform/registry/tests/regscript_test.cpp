// Registry scripts: export and import give back the same tree; errors name their line.
#include <fstream>
#include <map>

#include "platform/registry/regscript.h"
#include "platform/registry/tests/test_root.h"

namespace platform::registry {
namespace {

using testing::bytes_of;

class RegScriptTest : public testing::StateRootTest {};

// Every key below `key` with its values, for comparing two trees.
using Tree = std::map<std::string, std::map<std::string, std::pair<ValueType, std::vector<std::byte>>>>;

// Records the key's values under its path, then recurses into each subkey. Values are stored in
// maps keyed by name, so the comparison does not depend on enumeration order. ASSERT_EQ in this
// void function returns only from this call when it fails.
void collect(const RegKey& key, Tree& tree) {
  auto& values = tree[key.path()];
  std::string name;
  Value value;
  for (std::uint32_t i = 0; key.enum_value(i, name, &value) == Status::Ok; ++i) values[name] = {value.type, value.data};
  std::vector<std::string> names;
  // All subkey names are gathered first. Each one is then opened and walked.
  for (std::uint32_t i = 0; key.enum_key(i, name) == Status::Ok; ++i) names.push_back(name);
  for (const std::string& sub : names) {
    RegKey child;
    ASSERT_EQ(key.open(sub, Access::Read, child), Status::Ok);
    collect(child, tree);
  }
}

// EXPECT is used here because ASSERT cannot be used in a function that returns a value. If the
// open fails, the key converts to false and an empty tree comes back.
Tree tree_of(std::string_view path) {
  Tree tree;
  RegKey key;
  EXPECT_EQ(open_key(path, Access::Read, key), Status::Ok) << path;
  if (key) collect(key, tree);
  return tree;
}

TEST_F(RegScriptTest, ExportAndImportGiveBackAwkwardNamesAndEveryType) {
  const std::string top = "HKCU\\Software\\Round Trip";
  RegKey key;
  // The path contains a blank, a quote, brackets, an equals sign and non-ASCII letters, the
  // characters a script's key line has to carry.
  ASSERT_EQ(create_key(top + "\\with blank\\quote\"d [x]=y\\Ünïcødé ключ", key), Status::Ok);
  ASSERT_EQ(create_key(top + "\\empty", key), Status::Ok);
  ASSERT_EQ(create_key(top + "\\values", key), Status::Ok);
  std::vector<std::byte> long_binary;
  for (int i = 0; i < 300; ++i) long_binary.push_back(static_cast<std::byte>(i));
  struct Item {
    std::string name;
    ValueType type;
    std::vector<std::byte> data;
  };
  // Each string's length argument counts its terminating NUL, for example 11 characters plus 1 for
  // "the default\0". The empty name is the default value, while "@" is a separate value whose name
  // must not clash with it when exported.
  const Item items[] = {
      {"", ValueType::Sz, bytes_of(std::string("the default\0", 12))},
      {"@", ValueType::Sz, bytes_of(std::string("not the default\0", 16))},
      {"blank name", ValueType::Sz, bytes_of(std::string("\0", 1))},
      {"quo\"te", ValueType::Sz, bytes_of(std::string("say \"hi\"\0", 9))},
      {"back\\slash", ValueType::Sz, bytes_of(std::string("C:\\dir\\\\\0", 10))},
      {"eq=ual;semi", ValueType::Sz, bytes_of(std::string("a=b;c=\"d\"\0", 10))},
      {"grüße", ValueType::Sz, bytes_of(std::string("Grüße, 世界 ✓\0", 19))},
      {"two lines", ValueType::Sz, bytes_of(std::string("one\r\ntwo\0", 9))},
      {"inner nul", ValueType::Sz, bytes_of(std::string("a\0b\0", 4))},
      {"expand", ValueType::ExpandSz, bytes_of(std::string("%HOME%\\x\0", 9))},
      {"multi", ValueType::MultiSz, bytes_of(std::string("one\0two \"2\"\0\0", 13))},
      {"multi empty", ValueType::MultiSz, bytes_of(std::string("\0", 1))},
      {"dword zero", ValueType::Dword, bytes_of(std::string("\0\0\0\0", 4))},
      {"dword max", ValueType::Dword, bytes_of("\xff\xff\xff\xff")},
      {"binary long", ValueType::Binary, long_binary},
      {"binary empty", ValueType::Binary, {}},
      {"none", ValueType::None, bytes_of("\x01\x02")},
  };
  for (const Item& item : items) ASSERT_EQ(key.set_value(item.name, item.type, item.data), Status::Ok) << item.name;

  const Tree before = tree_of(top);
  std::string script;
  ASSERT_EQ(export_script(top, script), Status::Ok);
  // These spot checks cover three points. Quotes in names and data are escaped with a backslash.
  // The empty name is written as @. A DWORD is written as eight lowercase hex digits.
  EXPECT_NE(script.find("\"quo\\\"te\"=\"say \\\"hi\\\"\""), std::string::npos) << script;
  EXPECT_NE(script.find("@=\"the default\""), std::string::npos) << script;
  EXPECT_NE(script.find("\"dword max\"=dword:ffffffff"), std::string::npos) << script;

  // The tree is deleted first, so everything compared afterwards comes from the script alone.
  ASSERT_EQ(delete_key_tree(RootKey::CurrentUser, "Software\\Round Trip"), Status::Ok);
  std::vector<std::string> errors;
  ASSERT_EQ(import_script(script, errors), Status::Ok) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(tree_of(top), before);
  std::string again;
  ASSERT_EQ(export_script(top, again), Status::Ok);
  // Exporting again must give identical text, so export has to write keys and values in a fixed
  // order.
  EXPECT_EQ(again, script);
}

TEST_F(RegScriptTest, ImportAppliesEachKindOfLine) {
  RegKey key;
  ASSERT_EQ(create_key("HKCU\\Software\\Old\\Deep", key), Status::Ok);
  ASSERT_EQ(create_key("HKCU\\Software\\Keep", key), Status::Ok);
  ASSERT_EQ(key.set_dword("gone", 1), Status::Ok);
  // The script uses CRLF endings. [-key] removes a whole tree, here Old with its subkey Deep.
  // Deleting an absent key or value is not an error. A trailing backslash continues hex data on
  // the next indented line. Blanks around = are allowed. dword: data is hexadecimal, so 1F is 31.
  // HKCR resolves to HKLM\Software\Classes, as the last checks show.
  const std::string script =
      "REGEDIT4\r\n"
      "; a comment\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Never There]\r\n"
      "[HKEY_CURRENT_USER\\Software\\Keep]\r\n"
      "\"gone\"=-\r\n"
      "\"never\"=-\r\n"
      "@=\"default\"\r\n"
      "\"bytes\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "\"n\" = dword:1F\r\n"
      "[HKCR\\.txt]\r\n"
      "@=\"txtfile\"\r\n";
  std::vector<std::string> errors;
  ASSERT_EQ(import_script(script, errors), Status::Ok) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(open_key("HKCU\\Software\\Old", Access::Read, key), Status::NotFound);
  ASSERT_EQ(open_key("HKCU\\Software\\Keep", Access::Read, key), Status::Ok);
  std::uint32_t n = 0;
  EXPECT_EQ(key.get_dword("gone", n), Status::NotFound);
  EXPECT_EQ(key.get_dword("n", n), Status::Ok);
  EXPECT_EQ(n, 0x1Fu);
  Value value;
  EXPECT_EQ(key.get_value("bytes", value), Status::Ok);
  EXPECT_EQ(value.data, bytes_of("\x01\x02\x03\x04"));
  std::string text;
  EXPECT_EQ(key.get_string("", text), Status::Ok);
  EXPECT_EQ(text, "default");
  ASSERT_EQ(open_key("HKLM\\Software\\Classes\\.txt", Access::Read, key), Status::Ok);
  EXPECT_EQ(key.get_string("", text), Status::Ok);
  EXPECT_EQ(text, "txtfile");
}

TEST_F(RegScriptTest, ErrorsNameTheirLineAndNothingIsApplied) {
  const std::string good = "REGEDIT4\n[HKCU\\Software\\Partial]\n\"a\"=\"b\"\n";
  struct Case {
    std::string script;
    std::string expected;  // the start of the first error
  };
  const Case cases[] = {
      {"REGEDIT5\n", "line 1: the script does not begin with REGEDIT4"},
      {"\n\nREGEDIT4\n\"a\"=\"b\"\n", "line 4: a value must follow a [key] line"},
      {good + "[HKEY_NOWHERE\\x]\n", "line 4: unknown root key"},
      {good + "[HKCU\\x\n", "line 4: a key line must end with ]"},
      {good + "\"a\"=\"b\n", "line 4: a quoted text has no closing quote"},
      {good + "\"a\"=\"c:\\temp\"\n", "line 4: a backslash in a quoted text"},
      {good + "\"a\"=dword:123456789\n", "line 4: dword: needs one to eight"},
      {good + "\"a\"=hex:01,0g\n", "line 4: \"0g\" is not a hexadecimal byte"},
      {good + "\"a\"=hex:01,\\\n  02,zz\n", "line 5: \"zz\" is not a hexadecimal byte"},
      {good + "\"a\"=hex(4):01,02,03\n", "line 4: hex(4): needs exactly four bytes"},
      {good + "\"a\"=hex(b):01\n", "line 4: value type 11 is not supported"},
      {good + "\"a\"=hex:01,\\\n", "line 4: the hex data continues past the end"},
      {good + "\"a\" \"b\"\n", "line 4: expected = after the value name"},
      {good + "\"a\"=text\n", "line 4: unknown value data"},
      {good + "[HKU\\S-1-5-21-7\\x]\n", "line 4: \"S-1-5-21-7\" is not the SID of a user"},
      {good + "[-HKLM]\n", "line 4: a root key or a user's hive cannot be deleted"},
      {good + "garbage\n", "line 4: expected a [key]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<std::string> errors;
    EXPECT_EQ(import_script(c.script, errors), Status::InvalidParameter);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().substr(0, c.expected.size()), c.expected) << errors.front();
    RegKey key;
    // The key from good's own lines must not exist after any failure, so nothing is applied unless
    // the whole script is valid.
    EXPECT_EQ(open_key("HKCU\\Software\\Partial", Access::Read, key), Status::NotFound);
  }
}

TEST_F(RegScriptTest, AHiveThatCannotBeOpenedLeavesEveryHiveUnchanged) {
  std::filesystem::create_directories(root_ / "users");
  const std::string damaged_sid = "S-1-22-1-4242";
  const std::filesystem::path damaged = root_ / "users" / (damaged_sid + ".hive");
  { std::ofstream(damaged) << std::string(4096, 'x'); }
  const std::string script =
      "REGEDIT4\n[HKCU\\Software\\A]\n\"a\"=\"1\"\n[HKU\\" + damaged_sid + "\\Software\\B]\n\"b\"=\"2\"\n";
  std::vector<std::string> errors;
  EXPECT_NE(import_script(script, errors), Status::Ok);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front().substr(0, 7), "line 4:") << errors.front();
  RegKey key;
  EXPECT_EQ(open_key("HKCU\\Software\\A", Access::Read, key), Status::NotFound);
}

}  // namespace
}  // namespace platform::registry
