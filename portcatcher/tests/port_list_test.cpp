// The port list: enumeration, adding, deleting, its registry values, and records still open.

#include <cerrno>
#include <cstring>

#include "portcatcher/tests/monitor_fixture.h"

namespace portcatcher::testing {
namespace {

// Adds helpers for the monitor's values under the machine key kTestRoot, and restores the single
// "Pella" port after each test so that a deletion does not carry over into the next test.
class PortListTest : public MonitorTest {
 protected:
  reg::RegKey ports_key() { return machine_key(kTestRoot); }

  // Collects value name and text pairs, read by index until enum_value stops returning Ok, so the
  // list follows the key's enumeration order.
  std::vector<std::pair<std::string, std::string>> stored_ports() {
    std::vector<std::pair<std::string, std::string>> out;
    std::string name, text;
    reg::RegKey key = ports_key();
    for (std::uint32_t i = 0; key.enum_value(i, name) == reg::Status::Ok; ++i) {
      key.get_string(name, text);
      out.emplace_back(name, text);
    }
    return out;
  }

  void SetUp() override {
    MonitorTest::SetUp();
    ports_key();  // the installation makes the monitor's key
  }

  void TearDown() override {
    table_->pfnAddPort(nullptr, nullptr, nullptr);  // the next test finds "Pella" again
    MonitorTest::TearDown();
  }
};

// Level 1 needs the entry plus the name and its NUL, which is 5 + 1 = 6 bytes. With no buffer, or
// with a buffer one byte short, the call fails, sets ERANGE and puts the size in needed. An exact
// buffer holds the entry at its start and the name in its last 6 bytes.
TEST_F(PortListTest, EnumPortsPacksEntriesFromTheStartAndTextsFromTheEnd) {
  uint32_t needed = 0, count = 99;
  const uint32_t level1 = sizeof(PORT_INFO_1) + 6;
  EXPECT_FALSE(table_->pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(needed, level1);
  std::vector<uint8_t> small(level1 - 1);
  EXPECT_FALSE(table_->pfnEnumPorts(nullptr, 1, small.data(), level1 - 1, &needed, &count));

  std::vector<uint8_t> buffer(level1);
  ASSERT_TRUE(table_->pfnEnumPorts(nullptr, 1, buffer.data(), level1, &needed, &count));
  EXPECT_EQ(count, 1u);
  const auto* entry1 = reinterpret_cast<const PORT_INFO_1*>(buffer.data());
  EXPECT_STREQ(entry1->pName, "Pella");
  EXPECT_EQ(entry1->pName, reinterpret_cast<const char*>(buffer.data()) + level1 - 6);

  // The sizeof of a literal counts its NUL, so 6 + 22 + 25 = 53 bytes of text follow the entry,
  // and their addresses rise in the order name, description, monitor name.
  const uint32_t level2 =
      sizeof(PORT_INFO_2) + 6 + sizeof("Pellanor Virtual Port") + sizeof("Pellanor Virtual Monitor");
  std::vector<uint8_t> buffer2(level2);
  ASSERT_TRUE(table_->pfnEnumPorts(nullptr, 2, buffer2.data(), level2, &needed, &count));
  EXPECT_EQ(needed, level2);
  const auto* entry2 = reinterpret_cast<const PORT_INFO_2*>(buffer2.data());
  EXPECT_STREQ(entry2->pPortName, "Pella");
  EXPECT_STREQ(entry2->pDescription, "Pellanor Virtual Port");
  EXPECT_STREQ(entry2->pMonitorName, "Pellanor Virtual Monitor");
  EXPECT_LT(entry2->pPortName, entry2->pDescription);
  EXPECT_LT(entry2->pDescription, entry2->pMonitorName);
  EXPECT_EQ(entry2->fPortType, 0u);

  // An unknown level fails with EINVAL, zeroes needed and count, and records exactly one message
  // box.
  EXPECT_FALSE(table_->pfnEnumPorts(nullptr, 3, buffer2.data(), level2, &needed, &count));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(boxes_->boxes(), (std::vector<platform::msgbox::Box>{{"invalid level", "Error"}}));
}

// AddPort drops whatever values the key held (three here) and writes the single value "1" holding
// "Pella", which qsaGetPortNm then copies into the caller's buffer.
TEST_F(PortListTest, AddPortRewritesTheRegistryAndStoresThePortName) {
  reg::RegKey key = ports_key();
  for (const char* n : {"1", "2", "3"}) key.set_string(n, "Old");
  EXPECT_TRUE(table_->pfnAddPort(nullptr, nullptr, nullptr));
  EXPECT_EQ(stored_ports(), (std::vector<std::pair<std::string, std::string>>{{"1", "Pella"}}));
  char port_name[26] = {};
  EXPECT_EQ(qsaGetPortNm(port_name, sizeof port_name), 1);
  EXPECT_STREQ(port_name, "Pella");
}

TEST_F(PortListTest, DeletePortIgnoresCaseAndAddPortBringsThePortBack) {
  table_->pfnAddPort(nullptr, nullptr, nullptr);
  // Deleting a name that is not listed still returns true and leaves the value in place.
  EXPECT_TRUE(table_->pfnDeletePort(nullptr, nullptr, "NOPE"));
  EXPECT_EQ(stored_ports().size(), 1u);  // untouched

  // Names match without regard to case. With no port left, enumeration succeeds with nothing
  // needed or counted, and the port can no longer be opened.
  EXPECT_TRUE(table_->pfnDeletePort(nullptr, nullptr, "PELLA"));
  EXPECT_TRUE(stored_ports().empty());
  uint32_t needed = 1, count = 1;
  EXPECT_TRUE(table_->pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
  PortHandle port = nullptr;
  EXPECT_FALSE(table_->pfnOpenPort("Pella", &port));

  EXPECT_TRUE(table_->pfnAddPort(nullptr, nullptr, nullptr));
  EXPECT_TRUE(table_->pfnOpenPort("pella", &port));
  uint32_t read = 99;
  EXPECT_TRUE(table_->pfnReadPort(port, nullptr, 0, &read));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(table_->pfnClosePort(port));
}

// Deletion takes the port off the list, but the open record keeps working: the document is still
// captured, and the spooler only receives the Delete of a normal print.
TEST_F(PortListTest, APortDeletedWhileOpenLivesUntilItIsClosed) {
  AsUser as(*user_);
  PortHandle port = start("Open while deleted");
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(table_->pfnDeletePort(nullptr, nullptr, "Pella"));
  const std::string data = "still here";
  uint32_t written = 0;
  EXPECT_TRUE(table_->pfnWritePort(port, reinterpret_cast<const uint8_t*>(data.data()), 10, &written));
  EXPECT_TRUE(table_->pfnEndDocPort(port));
  EXPECT_TRUE(table_->pfnClosePort(port));
  EXPECT_EQ(spooler_->controls(), std::vector<JobControl>{JobControl::Delete});
  // The handle is gone now: it is refused, not used.
  EXPECT_TRUE(table_->pfnEndDocPort(port));
  EXPECT_FALSE(table_->pfnStartDocPort(port, kPrinter, 8, 1, nullptr));
}

// InitializePrintMonitor reloads the list from the registry each time. A name of 260 characters or
// one with a stray 0xFF byte loads no port. A name of 259 characters loads and needs the entry
// plus 260 bytes.
TEST_F(PortListTest, PortNamesOf260CharactersOrInvalidTextAreNotLoaded) {
  table_->pfnDeletePort(nullptr, nullptr, "Pella");
  ports_key().set_string("1", std::string(260, 'P'));
  InitializePrintMonitor(kTestRoot);
  uint32_t needed = 1, count = 1;
  EXPECT_TRUE(table_->pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  ports_key().set_string("1", "Pe\xFFlla");
  InitializePrintMonitor(kTestRoot);
  EXPECT_TRUE(table_->pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  ports_key().set_string("1", std::string(259, 'P'));
  InitializePrintMonitor(kTestRoot);
  EXPECT_FALSE(table_->pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, sizeof(PORT_INFO_1) + 260);
  // The lowercase name removes the long port because matching ignores case, and TearDown then adds
  // "Pella" back.
  table_->pfnDeletePort(nullptr, nullptr, std::string(259, 'p').c_str());
}

}  // namespace
}  // namespace portcatcher::testing
