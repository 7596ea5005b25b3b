// Typed loading: a value of the wrong type hides the object, missing values give defaults,
// texts always come back whole and terminated, key names give the identifiers they spell.

#include <functional>
#include <optional>
#include <ostream>

#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {
namespace {

// The queues as enumerated, copied out of the caller's buffer.
struct Queue {
  uint32_t id, copy_count, destination_type, print_options, schedule, is_dynamic, protocol;
  std::string name, transformations, destinations, name_value_pairs;
};

// Enumerates the queues and copies each record into owned strings. A Success from the sizing call
// means there are no queues, so an empty list is returned; otherwise the filling call must
// succeed.
std::vector<Queue> all_queues() {
  Enumeration e = SpoolcoreTest::enumerate(qsaEnumQueues);
  std::vector<Queue> queues;
  if (e.first == ResultCode::Success) return queues;
  EXPECT_EQ(e.second, ResultCode::Success);
  for (std::size_t i = 0; i < e.count; ++i) {
    const auto& r = e.record<QueueRecord>(i);
    queues.push_back({r.Id, r.CopyCount, r.DestinationType, r.PrintOptions, r.Schedule, r.IsDynamic, r.Protocol, r.Name,
                      r.Transformations, r.Destinations, r.NameValuePairs});
  }
  return queues;
}

// Enumerates again on each call and returns the first queue with a matching Id, or nullopt if the
// queue is hidden or absent.
std::optional<Queue> queue_with_id(uint32_t id) {
  for (const Queue& q : all_queues())
    if (q.id == id) return q;
  return std::nullopt;
}

// A loading case: arrange writes values into key 0000000A, loads says whether that queue then
// enumerates, and check, which may be null, inspects the loaded queue.
struct LoadCase {
  const char* name;
  std::function<void(const reg::RegKey&)> arrange;  // on the key of queue 0000000A
  bool loads;
  std::function<void(const Queue&)> check;
};

// ctest shows the case by name, not by its bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

// Writes the bytes as given, under any type, so cases can store what the typed setters would not:
// a number as text, a text without its NUL, or one with an inner NUL.
void set(const reg::RegKey& key, const char* name, reg::ValueType type, std::string_view bytes) {
  SpoolcoreTest::set_raw(key, name, type, bytes);
}

// 5000 characters, all of which must come back in the long-text case.
const std::string kLongText(5000, 'x');

// clang-format off
const LoadCase kLoadCases[] = {
    {"NoValuesGiveDefaults", [](const reg::RegKey&) {}, true,
     [](const Queue& q) {
       // An empty key still loads. The sum and the concatenation below check five numbers for 0
       // and three texts for empty at once.
       EXPECT_EQ(q.name, "");
       EXPECT_EQ(q.copy_count, 1u);
       EXPECT_EQ(q.destination_type + q.print_options + q.schedule + q.is_dynamic + q.protocol, 0u);
       EXPECT_EQ(q.transformations + q.destinations + q.name_value_pairs, "");
     }},
    {"StoredCopyCountZeroReadsAsOne", [](const reg::RegKey& k) { k.set_dword("CopyCount", 0); }, true,
     [](const Queue& q) { EXPECT_EQ(q.copy_count, 1u); }},
    {"NumbersAndTextsAsStored",
     [](const reg::RegKey& k) {
       // Only a CopyCount of 0 is changed on load; other values come back as stored, even Protocol
       // 0xFFFFFFFF.
       k.set_dword("CopyCount", 3);
       k.set_dword("DestinationType", 2);
       k.set_dword("Schedule", 0x0002005F);
       k.set_dword("Protocol", 0xFFFFFFFF);
       k.set_string("", "Office");
       k.set_string("Destinations", "00000001;00000002");
     },
     true,
     [](const Queue& q) {
       EXPECT_EQ(q.copy_count, 3u);
       EXPECT_EQ(q.destination_type, 2u);
       EXPECT_EQ(q.schedule, 0x0002005Fu);
       EXPECT_EQ(q.protocol, 0xFFFFFFFFu);
       EXPECT_EQ(q.name, "Office");
       EXPECT_EQ(q.destinations, "00000001;00000002");
     }},
    {"ShortTextInANumberHidesIt", [](const reg::RegKey& k) { set(k, "CopyCount", reg::ValueType::Sz, {"2\0", 2}); },
     false, nullptr},
    {"LongTextInANumberHidesIt",
     [](const reg::RegKey& k) { set(k, "Schedule", reg::ValueType::Sz, {"12345\0", 6}); }, false, nullptr},
    {"BinaryInANumberHidesIt", [](const reg::RegKey& k) { set(k, "Protocol", reg::ValueType::Binary, "\1\0\0\0"); },
     false, nullptr},
    {"ExpandSzInATextHidesIt",
     [](const reg::RegKey& k) { k.set_string("Destinations", "00000001", reg::ValueType::ExpandSz); }, false, nullptr},
    {"MultiSzInATextHidesIt", [](const reg::RegKey& k) { set(k, "Transformations", reg::ValueType::MultiSz, {"a\0\0", 3}); },
     false, nullptr},
    {"NumberAsTheNameHidesIt", [](const reg::RegKey& k) { k.set_dword("", 7); }, false, nullptr},
    {"TextWithoutItsNulReadsWhole", [](const reg::RegKey& k) { set(k, "NameValuePairs", reg::ValueType::Sz, "a=b"); },
     true, [](const Queue& q) { EXPECT_EQ(q.name_value_pairs, "a=b"); }},
    {"TextEndsAtItsFirstNul", [](const reg::RegKey& k) { set(k, "", reg::ValueType::Sz, {"ab\0cd\0", 6}); }, true,
     [](const Queue& q) { EXPECT_EQ(q.name, "ab"); }},
    {"TextLongerThanTheFirstBufferReadsWhole",
     [](const reg::RegKey& k) { k.set_string("NameValuePairs", kLongText); }, true,
     [](const Queue& q) { EXPECT_EQ(q.name_value_pairs, kLongText); }},
    {"OtherValuesAreIgnored", [](const reg::RegKey& k) { set(k, "Comment", reg::ValueType::Binary, "zz"); }, true,
     nullptr},
};
// clang-format on

class QueueLoading : public SpoolcoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(QueueLoading, LoadsOrIsHidden) {
  reg::RegKey key = user_key("Queues\\0000000A");
  GetParam().arrange(key);
  // Opening the key creates it empty, and an empty key loads with defaults, so one bad value must
  // hide only its own queue.
  user_key("Queues\\0000000B");  // a good neighbour is never affected
  // 0xA is the Id that the key name 0000000A spells.
  std::optional<Queue> queue = queue_with_id(0xA);
  ASSERT_EQ(queue.has_value(), GetParam().loads);
  EXPECT_TRUE(queue_with_id(0xB).has_value());
  if (queue && GetParam().check) GetParam().check(*queue);
  // A hidden queue must also be missing from qsaFindObject, not only from the enumeration.
  if (!GetParam().loads) {
    EXPECT_EQ(qsaFindObject(ObjectKind::Queue, 0xA), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueLoading, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each key's default value holds the key's own name, so a queue is matched by its name and then
// its Id is compared. "1a" gives 0x1A, so short and lowercase names are read; "0000002Bzz" gives
// 0x2B, stopping at the first non-hex character; "Office" gives 0 and still loads.
TEST_F(SpoolcoreTest, KeyNamesGiveTheIdentifiersTheySpell) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"80000001", 0x80000001u}, {"FFFFFFFE", 0xFFFFFFFEu}, {"1a", 0x1Au}, {"0000002Bzz", 0x2Bu}, {"Office", 0u},
  };
  for (const auto& [name, id] : cases) user_key(std::string("Queues\\") + name).set_string("", name);
  std::vector<Queue> queues = all_queues();
  ASSERT_EQ(queues.size(), std::size(cases));
  for (const auto& [name, id] : cases) {
    auto found = std::find_if(queues.begin(), queues.end(), [&](const Queue& q) { return q.name == name; });
    ASSERT_NE(found, queues.end()) << name;
    EXPECT_EQ(found->id, id) << name;
  }
}

// Empty keys of the other four kinds load with numbers 0 and texts empty; the protocol key lives
// in the machine hive and still takes Id 1 from its key name.
TEST_F(SpoolcoreTest, EmptyKeysOfEveryKindLoadWithDefaults) {
  user_key("Destinations\\00000001");
  user_key("Hosts\\00000001");
  user_key("FileAssociations\\00000001");
  machine_key("Protocols\\00000001");

  Enumeration d = enumerate(qsaEnumDestinations);
  ASSERT_EQ(d.second, ResultCode::Success);
  const auto& dest = d.record<DestinationRecord>(0);
  EXPECT_EQ(dest.Host + dest.Protocol + dest.Port + dest.IsDynamic, 0u);
  EXPECT_STREQ(dest.Name, "");
  EXPECT_STREQ(dest.NameValuePairs, "");

  Enumeration h = enumerate(qsaEnumHosts);
  ASSERT_EQ(h.second, ResultCode::Success);
  EXPECT_EQ(h.record<HostRecord>(0).Timeout, 0u);
  EXPECT_STREQ(h.record<HostRecord>(0).Address, "");

  Enumeration f = enumerate(qsaEnumFileAssocs);
  ASSERT_EQ(f.second, ResultCode::Success);
  EXPECT_EQ(f.record<FileAssocRecord>(0).Queue, 0u);
  EXPECT_STREQ(f.record<FileAssocRecord>(0).Pattern, "");

  Enumeration p = enumerate(qsaEnumProtocols);
  ASSERT_EQ(p.second, ResultCode::Success);
  EXPECT_EQ(p.record<ProtocolRecord>(0).Id, 1u);
  EXPECT_EQ(p.record<ProtocolRecord>(0).Port, 0u);
  EXPECT_STREQ(p.record<ProtocolRecord>(0).NameValueDefs, "");
}

// One wrongly typed value hides each object: destination 1's Host as a well-formed two-byte text,
// host 1's Address as a number, file association 1's Queue as text, and protocol 1's Port as text.
// Destination 2 and protocol 2 have the right types and still load.
TEST_F(SpoolcoreTest, WrongTypesHideObjectsOfEveryKind) {
  set_raw(user_key("Destinations\\00000001"), "Host", reg::ValueType::Sz, {"1\0", 2});
  user_key("Destinations\\00000002").set_dword("Host", 1);
  user_key("Hosts\\00000001").set_dword("Address", 1);
  user_key("FileAssociations\\00000001").set_string("Queue", "1");
  machine_key("Protocols\\00000001").set_string("Port", "515");
  machine_key("Protocols\\00000002").set_dword("Port", 9100);

  Enumeration d = enumerate(qsaEnumDestinations);
  ASSERT_EQ(d.count, 1u);
  EXPECT_EQ(d.record<DestinationRecord>(0).Id, 2u);
  EXPECT_EQ(enumerate(qsaEnumHosts).first, ResultCode::Success);  // nothing left
  EXPECT_EQ(enumerate(qsaEnumFileAssocs).first, ResultCode::Success);
  Enumeration p = enumerate(qsaEnumProtocols);
  ASSERT_EQ(p.count, 1u);
  EXPECT_EQ(p.record<ProtocolRecord>(0).Port, 9100u);
}

}  // namespace
}  // namespace spoolcore::testing
