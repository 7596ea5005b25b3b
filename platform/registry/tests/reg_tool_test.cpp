// The registry editor pellanor-reg as people and scripts run it.
#include <fstream>

#include "platform/registry/tests/child_process.h"
#include "platform/registry/tests/test_root.h"

namespace platform::registry {
namespace {

using testing::run_program;

// Each test works in the fixture's state root. reg runs the editor tool as a separate program with
// the given arguments and returns what run_program reports, the exit code and the out and err text
// the tests check.
class RegToolTest : public testing::StateRootTest {
 protected:
  testing::Finished reg(const std::vector<std::string>& args) { return run_program(PELLANOR_REG_TOOL, args); }
};

TEST_F(RegToolTest, SetQueryDeleteEachType) {
  const std::string key = "HKLM\\Software\\Corvane\\Pellanor";
  // Each case sets one value, then queries it by name. The expected output is the key line
  // followed by exactly this value line, indented and separated by four spaces.
  struct Case {
    std::vector<std::string> set;  // NAME TYPE DATA...
    std::string shown;             // the value line of query
  };
  // Query normalizes what set was given. "12" shows as 0xc and "0xFFFFFFFF" as 0xffffffff, so
  // DWORDs print in lowercase hex. Binary pairs print in uppercase with no commas. Multi-string
  // arguments print joined by a literal \0. The name "@" is shown as (Default).
  const Case cases[] = {
      {{"TargetDir", "REG_SZ", "/opt/pella nor"}, "    TargetDir    REG_SZ    /opt/pella nor\n"},
      {{"@", "REG_SZ", "default"}, "    (Default)    REG_SZ    default\n"},
      {{"Path", "REG_EXPAND_SZ", "$HOME/x"}, "    Path    REG_EXPAND_SZ    $HOME/x\n"},
      {{"Count", "REG_DWORD", "12"}, "    Count    REG_DWORD    0xc\n"},
      {{"Mask", "REG_DWORD", "0xFFFFFFFF"}, "    Mask    REG_DWORD    0xffffffff\n"},
      {{"Blob", "REG_BINARY", "01,ff,7a"}, "    Blob    REG_BINARY    01FF7A\n"},
      {{"List", "REG_MULTI_SZ", "a", "b c"}, "    List    REG_MULTI_SZ    a\\0b c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.front());
    // The arguments run in the order set KEY NAME TYPE DATA..., and REG_MULTI_SZ takes every
    // remaining argument as one string.
    std::vector<std::string> args{"set", key};
    args.insert(args.end(), c.set.begin(), c.set.end());
    auto set = reg(args);
    EXPECT_EQ(set.exit_code, 0) << set.err;
    auto query = reg({"query", key, c.set.front()});
    EXPECT_EQ(query.exit_code, 0) << query.err;
    // Query prints the full root name, here HKEY_LOCAL_MACHINE for HKLM, on a line of its own
    // before the value.
    EXPECT_EQ(query.out, "HKEY_LOCAL_MACHINE\\Software\\Corvane\\Pellanor\n" + c.shown);
  }
  // A value that was deleted makes query exit with 1 and say "does not exist". Deleting the
  // ancestor key also removes the key below it, so the last query fails too.
  EXPECT_EQ(reg({"delete", key, "Count"}).exit_code, 0);
  auto gone = reg({"query", key, "Count"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_NE(gone.err.find("does not exist"), std::string::npos) << gone.err;
  EXPECT_EQ(reg({"delete", "HKLM\\Software\\Corvane"}).exit_code, 0);
  EXPECT_EQ(reg({"query", key}).exit_code, 1);
}

TEST_F(RegToolTest, WrongUseExitsWithOneAndSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Only a substring of err is checked. "-1" and "4294967296" (2^32, one past the largest DWORD)
  // are both refused. Deleting a bare root key is refused as access denied.
  const Case cases[] = {
      {{}, "usage: pellanor-reg"},
      {{"frobnicate", "HKLM\\x"}, "usage: pellanor-reg"},
      {{"set", "HKLM\\x", "n", "REG_DWORD", "-1"}, "REG_DWORD data must be a number"},
      {{"set", "HKLM\\x", "n", "REG_DWORD", "4294967296"}, "REG_DWORD data must be a number"},
      {{"set", "HKLM\\x", "n", "REG_BINARY", "abc"}, "REG_BINARY data must be pairs"},
      {{"set", "HKLM\\x", "n", "REG_SZ"}, "REG_SZ needs exactly one DATA argument"},
      {{"set", "HKLM\\x", "n", "REG_QWORD", "1"}, "unknown value type \"REG_QWORD\""},
      {{"set", "HKU\\S-1-22-1-007\\x", "n", "REG_SZ", "v"}, "not valid"},
      {{"set", "HKXX\\x", "n", "REG_SZ", "v"}, "not valid"},
      {{"delete", "HKLM"}, "access is denied"},
      {{"import", "/nonexistent/file.reg"}, "cannot read /nonexistent/file.reg"},
  };
  for (const Case& c : cases) {
    // With no arguments front() and back() cannot be used, so the trace gets a fixed label.
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args.front() + " " + c.args.back());
    auto result = reg(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// A name over its limit is called too long, with the limit; no message shows more than 200
// characters of what was given.
TEST_F(RegToolTest, OverlongInputIsCalledTooLongAndShownShortened) {
  // Each name is one character over its limit: 256 against 255 for a key and 16384 against 16383
  // for a value name.
  const std::string long_key(256, 'k'), long_value(16384, 'v');
  const std::string script = (root_ / "long.reg").string();
  std::ofstream(script) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\" << long_key << "]\n";
  const std::string key_too_long =
      "the key name \"" + std::string(200, 'k') + "...\" is too long: 256 characters, at most 255\n";
  const std::string value_too_long =
      "the value name \"" + std::string(200, 'v') + "...\" is too long: 16384 characters, at most 16383\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Quoted text is cut to 200 characters plus "...". "REG_" plus 196 t's is 200. "HKXX\\" is 5
  // characters, and with 195 x's it is also 200.
  const Case cases[] = {
      {{"set", "HKLM\\Software\\" + long_key, "n", "REG_SZ", "v"}, "pellanor-reg: " + key_too_long},
      {{"query", "HKCU\\" + long_key}, "pellanor-reg: " + key_too_long},
      {{"set", "HKLM\\Software", long_value, "REG_SZ", "v"}, "pellanor-reg: " + value_too_long},
      {{"query", "HKLM\\Software", long_value}, "pellanor-reg: " + value_too_long},
      {{"set", "HKLM\\Software", "n", "REG_" + std::string(300, 't'), "v"},
       "pellanor-reg: unknown value type \"REG_" + std::string(196, 't') + "...\"\n"},
      {{"query", "HKXX\\" + std::string(300, 'x')},
       "pellanor-reg: HKXX\\" + std::string(195, 'x') +
           "...: a name, type or SID text is not valid, or a key would lie deeper than 512 levels\n"},
      {{"import", script}, "pellanor-reg: " + script + ": line 3: " + key_too_long},
  };
  for (const Case& c : cases) {
    // Only 20 characters of the second argument go into the trace, so a failure does not print the
    // huge names.
    SCOPED_TRACE(c.args.front() + " " + c.args[1].substr(0, 20));
    auto result = reg(c.args);
    EXPECT_EQ(result.exit_code, 1);
    // The whole of err must match exactly, including the tool's name prefix and the trailing
    // newline, unlike the substring check in the previous test.
    EXPECT_EQ(result.err, c.err);
  }
}

// The file export and the stdout export must be identical. After the key is deleted and the file
// imported, a new export must reproduce that text, which proves a lossless round trip.
TEST_F(RegToolTest, ExportToAFileAndImportItBack) {
  const std::string key = "HKCU\\Software\\Corvane\\Pellanor\\Queues\\0000ABCD";
  // The default value holds quotes, so the export has to escape them and the import has to undo
  // that.
  ASSERT_EQ(reg({"set", key, "@", "REG_SZ", "Queue \"one\""}).exit_code, 0);
  ASSERT_EQ(reg({"set", key, "DestinationType", "REG_DWORD", "2"}).exit_code, 0);
  const std::string file = (root_ / "PLConfig.reg").string();
  auto exported = reg({"export", "HKCU\\Software\\Corvane", file});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  auto to_stdout = reg({"export", "HKCU\\Software\\Corvane"});
  EXPECT_EQ(to_stdout.out, testing::read_file(file));
  ASSERT_EQ(reg({"delete", "HKCU\\Software\\Corvane"}).exit_code, 0);
  auto imported = reg({"import", file});
  EXPECT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(reg({"export", "HKCU\\Software\\Corvane"}).out, to_stdout.out);

  std::ofstream(root_ / "bad.reg") << "REGEDIT4\n\n[HKCU\\x]\n\"a\"=dword:xyz\n";
  auto bad = reg({"import", (root_ / "bad.reg").string()});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("bad.reg: line 4: dword:"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace platform::registry
