// The printer map (which queue a printer's documents go to) and the port name.

#include <cstring>
#include <optional>
#include <string>

#include "platform/identity/credentials.h"
#include "platform/identity/names.h"
#include "platform/identity/sid.h"
#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {
namespace {

const std::string kMap = "Software\\Corvane\\Pellanor\\Printer Map";

std::string own_sid() { return platform::identity::sid_of_uid(platform::identity::effective_uid()); }

// A map value in the hive of a SID (created when missing; another user's only as root).
void map_printer(const std::string& sid, const std::string& printer, uint32_t queue) {
  reg::RegKey key;
  ASSERT_EQ(reg::create_key(reg::RootKey::Users, sid + "\\" + kMap, key), reg::Status::Ok);
  ASSERT_EQ(key.set_dword(printer, queue), reg::Status::Ok);
}

struct MapCase {
  const char* name;
  const char* identity;  // qsaSetUserSid; none: not set
  const char* sid_argument;
  int32_t use_current_user;
  const char* printer;
  uint32_t queue;
};

TEST_F(SpoolcoreTest, ThePrinterMapComesFromTheChosenHive) {
  const auto nobody = platform::identity::uid_of_user_name("nobody");
  const bool other_hive = platform::identity::effective_uid() == 0 && nobody.has_value();
  const std::string me = own_sid();
  // Without root no other user's hive can be made: an unknown user's SID stands in for it.
  const std::string other = other_hive ? platform::identity::sid_of_uid(*nobody) : "S-1-22-1-3999999";
  const std::string with_path = me + "\\Software";

  reg::RegKey current = user_key("Printer Map");
  current.set_dword("Laser", 0x11);
  current.set_dword("Zero", 0);
  set_raw(current, "Binary", reg::ValueType::Binary, "ABCD");
  set_raw(current, "Text", reg::ValueType::Sz, std::string_view("ABCD", 5));
  if (other_hive) map_printer(other, "Laser", 0x22);

  const MapCase cases[] = {
      {"current user's map", nullptr, nullptr, 1, "Laser", 0x11},
      {"the same user's map by SID", nullptr, me.c_str(), 0, "Laser", 0x11},
      {"an unmapped printer", nullptr, nullptr, 1, "Inkjet", 0},
      {"a printer mapped to 0", nullptr, nullptr, 1, "Zero", 0},
      {"a value of another type is read as four bytes", nullptr, nullptr, 1, "Binary", 0x44434241},
      {"a value longer than four bytes", nullptr, nullptr, 1, "Text", 0},
      {"flag 0 without a SID", nullptr, nullptr, 0, "Laser", 0},
      {"a SID that names no hive", nullptr, "S-1-22-1-1000\\..", 0, "Laser", 0},
      {"a SID with a path", nullptr, with_path.c_str(), 0, "Laser", 0},
      {"another user's map", nullptr, other.c_str(), 0, "Laser", other_hive ? 0x22u : 0u},
      {"an identity makes the flag name the SID's hive", me.c_str(), other.c_str(), 1, "Laser",
       other_hive ? 0x22u : 0u},
      {"an identity and the current user's SID", other.c_str(), me.c_str(), 1, "Laser", 0x11},
      {"no printer name", nullptr, nullptr, 1, nullptr, 0},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    qsaSetUserSid(c.identity);
    EXPECT_EQ(qsaGetSidQidFromPrinter(c.sid_argument, c.printer, c.use_current_user), c.queue);
  }
}

TEST_F(SpoolcoreTest, ThePortNameRoundTripsThroughTheMachineHive) {
  // Without the product key nothing is stored or read.
  char buffer[26];
  EXPECT_EQ(qsaSetPortNm("Pella"), 0);
  EXPECT_EQ(qsaGetPortNm(buffer, sizeof buffer), 0);

  machine_key("");
  // A missing VirtualPrinterPort key is created empty.
  EXPECT_EQ(qsaGetPortNm(buffer, sizeof buffer), 0);
  reg::RegKey port;
  EXPECT_EQ(reg::open_key(reg::RootKey::LocalMachine, product("VirtualPrinterPort"), reg::Access::Read, port),
            reg::Status::Ok);

  ASSERT_EQ(qsaSetPortNm("Pella"), 1);
  reg::ValueInfo info;
  ASSERT_EQ(port.query_value("PortName", info), reg::Status::Ok);
  EXPECT_EQ(info.type, reg::ValueType::Sz);
  EXPECT_EQ(info.size, 6u);  // with its NUL

  struct {
    uint32_t size;
    int32_t result;
  } cases[] = {{26, 1}, {7, 1}, {6, 0}, {0, 0}};
  for (const auto& c : cases) {
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(qsaGetPortNm(buffer, c.size), c.result) << c.size;
    if (c.result == 1)
      EXPECT_STREQ(buffer, "Pella");
    else
      EXPECT_EQ(buffer[0], '#');  // untouched
  }

  // A value of another type is copied as it is, and terminated.
  set_raw(machine_key("VirtualPrinterPort"), "PortName", reg::ValueType::Binary, "LPT");
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(qsaGetPortNm(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "LPT");
}

}  // namespace
}  // namespace spoolcore::testing
