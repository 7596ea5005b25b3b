// Export and import of the configuration over a real library and real hives.

#include <gtest/gtest.h>

#include <cstdio>

#include "deskpane/cache/object_manager.h"
#include "deskpane/config_transfer/config_export.h"
#include "deskpane/config_transfer/config_import.h"
#include "deskpane/settings/product_key.h"
#include "deskpane/tests/library_fixture.h"

namespace deskpane {
namespace {

using ConfigTransferTest = testing::LibraryTest;
namespace reg = platform::registry;

// Builds a new TcvnObjectMgr on each call, so the text reflects what the store holds at that
// moment, not any cache a test changed earlier.
std::string export_text() { return join_script_lines(export_lines(TcvnObjectMgr())); }

bool key_exists(const std::string& below) {
  reg::RegKey key;
  // True only when the key opens with Status::Ok. The path is the product key under the current
  // user plus `below`, e.g. "Queues\\00000001".
  return reg::open_key(reg::RootKey::CurrentUser, std::string(testing::kProduct) + "\\" + below, reg::Access::Read,
                       key) == reg::Status::Ok;
}

TEST_F(ConfigTransferTest, AnEmptyConfigurationIsTheHeaderAndTheThreeListKeys) {
  // The expected text has no objects: the header, the product key with FirstRun as dword 0, then
  // the Queues, Destinations and Hosts keys with no values. Every line ends in "\r\n".
  EXPECT_EQ(export_text(),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor]\r\n\"FirstRun\"=dword:00000000\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Destinations]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Hosts]\r\n\r\n");
}

TEST_F(ConfigTransferTest, BlocksHoldEveryFieldAndEscapeTheirTexts) {
  TcvnQueue queue;
  queue.Id = 0xABCDEF;
  queue.Name = "Say \"hi\" C:\\";
  queue.CopyCount = 2;
  // uint32_t(-1) wraps to the largest dword, written below as dword:ffffffff.
  queue.Schedule = std::uint32_t(-1);
  queue.Destinations = "00000001;00000002";
  queue.NameValuePairs = "a=1\r\nb";  // read back exactly, not a broken file
  queue.IsDynamic = 1;
  queue.Protocol = 1;
  ScriptLines lines;
  // Key names are the Id in eight lowercase hex digits: 0xABCDEF gives 00abcdef. A NameValuePairs
  // text holding a line break comes out as a hex(1) value, not a quoted string. Quotes and
  // backslashes in the name are escaped with a backslash.
  ExportQueueReg(queue, lines);
  EXPECT_EQ(lines, (ScriptLines{"[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues\\00abcdef]",
                                "\"CopyCount\"=dword:00000002", "\"DestinationType\"=dword:00000000",
                                "\"PrintOptions\"=dword:00000000", "\"Schedule\"=dword:ffffffff",
                                "\"Destinations\"=\"00000001;00000002\"", "\"Protocol\"=dword:00000001",
                                "\"NameValuePairs\"=hex(1):61,3d,31,0d,0a,62,00", "@=\"Say \\\"hi\\\" C:\\\\\"",
                                "\"IsDynamic\"=dword:00000001", ""}));
  lines.clear();
  TcvnDestination destination;
  destination.Id = 0x12;
  destination.Name = "lp at host";
  destination.Host = 7;
  destination.Protocol = 2;
  destination.Port = 9100;
  destination.IsDynamic = 1;
  destination.NameValuePairs = "PJL=1";
  // Numbers are written in hex: Port 9100 is 0x238C, giving dword:0000238c. DestID repeats the Id,
  // 0x12.
  ExportDestinationReg(destination, lines);
  EXPECT_EQ(lines, (ScriptLines{"[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Destinations\\00000012]",
                                "\"Port\"=dword:0000238c", "\"Protocol\"=dword:00000002", "\"Host\"=dword:00000007",
                                "\"DestID\"=dword:00000012", "\"IsDynamic\"=dword:00000001",
                                "\"NameValuePairs\"=\"PJL=1\"", "@=\"lp at host\"", ""}));
  lines.clear();
  TcvnHost host;
  host.Id = 7;
  host.Name = "lp";
  host.Address = "10.0.0.1";
  host.Timeout = 300;
  // Timeout 300 is 0x12C, giving dword:0000012c.
  ExportHostReg(host, lines);
  EXPECT_EQ(lines, (ScriptLines{"[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Hosts\\00000007]",
                                "\"Timeout\"=dword:0000012c", "\"Address\"=\"10.0.0.1\"", "@=\"lp\"", ""}));
}

TEST_F(ConfigTransferTest, AnExportImportedIntoAFreshStateRootGivesTheSameConfiguration) {
  const std::uint32_t host = add_host("host \"one\" \\ two", "10.0.0.9");
  const std::uint32_t destination = add_destination("lp at host", host);
  char destinations[16];
  // Formats the destination's key name in uppercase, e.g. 0x12 gives "00000012". This is the form
  // a queue's Destinations list holds.
  std::snprintf(destinations, sizeof destinations, "%08X", destination);
  add_queue("Office", destinations, "a=1;b=2", 1);
  const std::uint32_t gone = add_queue("Deleted before the export");
  // Makes a queue key named in uppercase, 00ABCDEF. The check below finds it exported under the
  // lowercase name 00abcdef.
  user_key("Queues\\00ABCDEF").set_string("", "Hex");
  std::string text;
  {
    TcvnObjectMgr cache;
    // These changes live only in this cache, and the export is taken from it. So the deleted queue
    // is left out, and the destination's NameValuePairs with a newline goes into the text.
    cache.FindQueue(gone)->MarkDeleted();
    cache.FindDestination(destination)->NameValuePairs = "x=1\nline two";
    text = join_script_lines(export_lines(cache));
  }
  EXPECT_NE(text.find("Queues\\00abcdef]"), std::string::npos);
  EXPECT_EQ(text.find("Deleted before the export"), std::string::npos);

  // Tearing down and setting up again gives an empty state root. The import therefore starts from
  // a first run.
  TearDown();
  SetUp();
  ASSERT_TRUE(is_first_run());
  std::vector<std::string> errors;
  ASSERT_TRUE(import_config_script(text, errors)) << ::testing::PrintToString(errors);
  // The round trip must be exact: exporting the imported store yields the same text, byte for
  // byte.
  EXPECT_EQ(export_text(), text);
  EXPECT_FALSE(is_first_run());
  TcvnObjectMgr imported;
  ASSERT_NE(imported.FindQueue(0xABCDEF), nullptr);
  EXPECT_EQ(imported.FindDestination(destination)->NameValuePairs, "x=1\nline two");
  EXPECT_EQ(imported.FindQueue(gone), nullptr);
}

TEST_F(ConfigTransferTest, AHostileScriptIsRefusedWholeWithItsLine) {
  struct Case {
    const char* what;
    const char* lines;  // lines 5 and on
    const char* error;
  };
  const Case cases[] = {
      {"a machine key", "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Pellanor]\n\"TargetDir\"=\"/tmp\"",
       "line 5: the key \"HKEY_LOCAL_MACHINE\\Software\\Corvane\\Pellanor\" is not part"},
      {"another key of the product", "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Printer Map]",
       "line 5: the key"},
      {"a key below an object", "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues\\00000001\\Deeper]",
       "line 5: the key"},
      {"an object key that is no identifier", "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues\\Office]",
       "line 5: the key"},
      {"a key deletion", "[-HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Hosts]",
       "line 5: a configuration script deletes nothing"},
      {"a value deletion", "\"CopyCount\"=-", "line 5: a configuration script deletes nothing"},
      {"a wrong type", "\"CopyCount\"=\"3\"", "line 5: the value \"CopyCount\" must be a dword"},
      {"a value the store does not keep", "\"Secret\"=\"x\"", "line 5: the value \"Secret\" is not part"},
      {"the round-robin position, which only the library moves", "\"CurrentDestination\"=dword:00000001",
       "line 5: the value \"CurrentDestination\" is not part"},
      {"a destination's identifier as a text",
       "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Destinations\\00000002]\n\"DestID\"=\"2\"",
       "line 6: the value \"DestID\" must be a dword"},
      {"a value in a list key", "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Hosts]\n@=\"x\"",
       "line 6: the list key holds no values"},
      {"a broken line", "\"CopyCount\"=dword:zz", "line 5:"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(
                                 "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues\\00000001]\n"
                                 "@=\"Good\"\n") +
                             c.lines + "\n";
    std::vector<std::string> errors;
    EXPECT_FALSE(import_config_script(text, errors)) << c.what;
    ASSERT_FALSE(errors.empty()) << c.what;
    // rfind(error, 0) == 0 checks that the first error starts with the expected text. The rest of
    // the message may vary.
    EXPECT_EQ(errors.front().rfind(c.error, 0), 0u) << c.what << ": " << errors.front();
    // The script is refused as a whole: even the valid queue block before the bad line leaves no
    // key behind.
    EXPECT_FALSE(key_exists("Queues\\00000001")) << c.what;
  }
  // A queue's Transformations is no part of an export but may come in, as a text.
  std::vector<std::string> errors;
  // Shows that only text that breaks the rules is refused. A plain text value for a queue is
  // accepted.
  EXPECT_TRUE(
      import_config_script("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues\\00000001]\n"
                           "\"Transformations\"=\"t.so\"\n",
                           errors))
      << ::testing::PrintToString(errors);
  reg::RegKey machine;
  // After the machine-key case tried to set TargetDir to "/tmp", the machine key must still not
  // hold that value.
  ASSERT_EQ(reg::open_key(reg::RootKey::LocalMachine, testing::kProduct, reg::Access::Read, machine), reg::Status::Ok);
  std::string target;
  machine.get_string("TargetDir", target);
  EXPECT_NE(target, "/tmp");
}

}  // namespace
}  // namespace deskpane
