// The modify functions: the record's Id names the key, Add and Modify write every value,
// other operations succeed and change nothing, Delete of a missing key fails; and clients of
// interface major number 0 get no records.

#include <map>
#include <ostream>

#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {
namespace {

// Builds a queue record with a value in every field, and every number except IsDynamic is nonzero,
// so a save that drops or swaps a value shows up in the saved keys.
QueueRecord queue_record(uint32_t id, const char* name) {
  QueueRecord r{};
  r.Id = id;
  r.Name = name;
  r.CopyCount = 2;
  r.DestinationType = 1;
  r.PrintOptions = 4;
  r.Schedule = 0x00010203;
  r.IsDynamic = 0;
  r.Protocol = 1;
  r.Transformations = "tx";
  r.Destinations = "00000001";
  r.NameValuePairs = "LPDAN_queue_name=lp";
  return r;
}

// Reads a text value and records a failure naming the value if the read does not return Ok, so a
// missing or wrongly typed value fails the test.
std::string string_value(const reg::RegKey& key, const char* name) {
  std::string text;
  EXPECT_EQ(key.get_string(name, text), reg::Status::Ok) << name;
  return text;
}

uint32_t dword_value(const reg::RegKey& key, const char* name) {
  // Starts nonzero so a failed read that leaves it unchanged is not mistaken for a stored 0.
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(key.get_dword(name, value), reg::Status::Ok) << name;
  return value;
}

// One row of the operation table: the call's Id argument, whether a record (always Id 7, name
// "New") is passed, the raw operation number, the state of key 00000007 before the call, and the
// expected result and state after it.
struct OperationCase {
  const char* name;
  uint32_t id_argument;
  bool record_given;
  // Kept as a raw number and cast only at the call, so rows can also pass 0 and 4, for which the
  // expected outcome is no change.
  uint32_t operation;
  bool existing_key;  // queue 00000007 exists before the call
  ResultCode result;
  bool key_7_after;
  std::string name_of_7_after;  // when it exists
};

// ctest shows the case by name, not by its bytes.
void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

// Trace of the first row: Modify with Id argument 5 and a record of Id 7 writes key 00000007 with
// the name "New" and never creates 00000005, so for a save the record's Id picks the key. The
// Delete row that removes the key passes no record, so Delete goes by the argument.
const OperationCase kOperations[] = {
    {"ModifySavesUnderTheRecordsId", 5, true, 2, false, ResultCode::Success, true, "New"},
    {"AddCreatesTheMissingKey", 7, true, 3, false, ResultCode::Success, true, "New"},
    {"AddOverwritesAnExistingKey", 7, true, 3, true, ResultCode::Success, true, "New"},
    {"ModifyOverwritesAnExistingKey", 0, true, 2, true, ResultCode::Success, true, "New"},
    {"ModifyWithoutARecordFails", 7, false, 2, true, ResultCode::Failure, true, "Old"},
    {"OperationZeroChangesNothing", 7, true, 0, true, ResultCode::Success, true, "Old"},
    {"OperationFourChangesNothing", 7, true, 4, false, ResultCode::Success, false, ""},
    {"DeleteRemovesTheKeyOfTheIdArgument", 7, false, 1, true, ResultCode::Success, false, ""},
    {"DeleteOfAMissingKeyFails", 7, true, 1, false, ResultCode::Failure, false, ""},
};

class QueueOperation : public SpoolcoreTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(QueueOperation, ResultAndKeys) {
  const OperationCase& c = GetParam();
  // The key's default value holds the name, so "Old" afterwards marks a key the call left alone
  // and "New" one it rewrote.
  if (c.existing_key) user_key("Queues\\00000007").set_string("", "Old");
  QueueRecord record = queue_record(7, "New");
  // The record pointer is null when the row says so; Modify with no record must fail and leave
  // "Old" in place.
  EXPECT_EQ(qsaModQueue(c.id_argument, c.record_given ? &record : nullptr, static_cast<ModOperation>(c.operation)),
            c.result);
  // ASSERT so the name is only read from a key that exists.
  ASSERT_EQ(user_key_exists("Queues\\00000007"), c.key_7_after);
  if (c.key_7_after) {
    EXPECT_EQ(string_value(user_key("Queues\\00000007"), ""), c.name_of_7_after);
  }
  // No row may create key 00000005, which confirms that the first row's Modify ignored its Id
  // argument.
  EXPECT_FALSE(user_key_exists("Queues\\00000005"));
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueOperation, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpoolcoreTest, QueueSaveWritesAllElevenValuesAndKeepsTheRoundRobinPosition) {
  reg::RegKey key = user_key("Queues\\00000009");
  // CurrentDestination is not written from the record, and its 5 must survive the save.
  key.set_dword("CurrentDestination", 5);
  key.set_string("Comment", "kept");
  QueueRecord record{};
  record.Id = 9;  // null texts, CopyCount 0
  ASSERT_EQ(qsaModQueue(9, &record, ModOperation::Modify), ResultCode::Success);

  // Null texts are saved as empty strings rather than left out, since string_value fails on a
  // missing value.
  for (const char* text : {"", "Transformations", "Destinations", "NameValuePairs"})
    EXPECT_EQ(string_value(key, text), "") << text;
  // The record's CopyCount of 0 is written as 1.
  EXPECT_EQ(dword_value(key, "CopyCount"), 1u);
  for (const char* number : {"DestinationType", "PrintOptions", "Schedule", "IsDynamic", "Protocol"})
    EXPECT_EQ(dword_value(key, number), 0u) << number;
  EXPECT_EQ(dword_value(key, "CurrentDestination"), 5u);
  // A value the save does not own survives, so the key is not deleted and recreated.
  EXPECT_EQ(string_value(key, "Comment"), "kept");

  QueueRecord fresh = queue_record(0x0A, "Fresh");
  // Add of 0000000A, a key with no CurrentDestination yet, writes that value as 0; the key comes
  // from the record's Id 0x0A, not from the argument 0.
  ASSERT_EQ(qsaModQueue(0, &fresh, ModOperation::Add), ResultCode::Success);
  EXPECT_EQ(dword_value(user_key("Queues\\0000000A"), "CurrentDestination"), 0u);
}

// Every value a save writes, by its exact name and type: the task manager, the file submission
// tool and the configuration export read these keys directly, so a misspelt name that load and
// save share would pass any round trip through the library.
struct SavedValue {
  reg::ValueType type;
  std::string text;  // Sz
  uint32_t number;   // Dword
  bool operator==(const SavedValue&) const = default;
};

// Enumerates values by index from 0 until the status is not Ok. Sz values keep their text, Dword
// values their number, and other types only their type. A wrong type therefore shows up as a
// mismatch, and an extra value as a size difference.
std::map<std::string, SavedValue> values_of(const reg::RegKey& key) {
  std::map<std::string, SavedValue> values;
  std::string name;
  reg::Value value;
  for (uint32_t i = 0; key.enum_value(i, name, &value) == reg::Status::Ok; ++i) {
    SavedValue saved{value.type, "", 0};
    if (value.type == reg::ValueType::Sz) {
      EXPECT_EQ(key.get_string(name, saved.text), reg::Status::Ok) << name;
    } else if (value.type == reg::ValueType::Dword) {
      EXPECT_EQ(key.get_dword(name, saved.number), reg::Status::Ok) << name;
    }
    values[name] = saved;
  }
  return values;
}

SavedValue sz(std::string text) { return {reg::ValueType::Sz, std::move(text), 0}; }
SavedValue dword(uint32_t number) { return {reg::ValueType::Dword, "", number}; }

TEST_F(SpoolcoreTest, SaveWritesTheNamedValuesOfEveryKind) {
  const DestinationRecord dest{0x21, "D", 0x31, 2, 9101, 1, "JDAN_opmsg=hi"};
  const HostRecord host{0x31, "Print Host: p", "10.0.0.9", 300};
  const FileAssocRecord assoc{0x41, "*.pdf", "Documents", 0x11};
  const QueueRecord queue = queue_record(0x11, "Q");
  ASSERT_EQ(qsaModDestination(0, &dest, ModOperation::Add), ResultCode::Success);
  ASSERT_EQ(qsaModHost(0, &host, ModOperation::Add), ResultCode::Success);
  ASSERT_EQ(qsaModFileAssoc(0, &assoc, ModOperation::Add), ResultCode::Success);
  ASSERT_EQ(qsaModQueue(0, &queue, ModOperation::Add), ResultCode::Success);

  // The queue key must hold exactly eleven values, including CurrentDestination 0 written by the
  // Add; the destination's DestID equals the Id its key name spells.
  const std::pair<std::string, std::map<std::string, SavedValue>> cases[] = {
      {"Destinations\\00000021",
       {{"", sz("D")},
        {"Host", dword(0x31)},
        {"Protocol", dword(2)},
        {"Port", dword(9101)},
        {"IsDynamic", dword(1)},
        {"NameValuePairs", sz("JDAN_opmsg=hi")},
        {"DestID", dword(0x21)}}},
      {"Hosts\\00000031", {{"", sz("Print Host: p")}, {"Address", sz("10.0.0.9")}, {"Timeout", dword(300)}}},
      {"FileAssociations\\00000041", {{"", sz("Documents")}, {"Pattern", sz("*.pdf")}, {"Queue", dword(0x11)}}},
      {"Queues\\00000011",
       {{"", sz("Q")},
        {"CopyCount", dword(2)},
        {"DestinationType", dword(1)},
        {"PrintOptions", dword(4)},
        {"Schedule", dword(0x00010203)},
        {"CurrentDestination", dword(0)},
        {"IsDynamic", dword(0)},
        {"Protocol", dword(1)},
        {"Transformations", sz("tx")},
        {"Destinations", sz("00000001")},
        {"NameValuePairs", sz("LPDAN_queue_name=lp")}}},
  };
  for (const auto& [path, expected] : cases) {
    ASSERT_TRUE(user_key_exists(path)) << path;
    const std::map<std::string, SavedValue> saved = values_of(user_key(path));
    // Equal sizes plus every expected name being found means that no extra value was written.
    EXPECT_EQ(saved.size(), expected.size()) << path;
    for (const auto& [name, value] : expected) {
      auto found = saved.find(name);  // the exact spelling, case included
      ASSERT_NE(found, saved.end()) << path << " lacks \"" << name << '"';
      EXPECT_EQ(found->second, value) << path << ' ' << name;
    }
  }
}

TEST_F(SpoolcoreTest, EnumeratedRecordsSaveBackUnchanged) {
  QueueRecord queue = queue_record(1, "Q");
  DestinationRecord dest{2, "D", 3, 1, 515, 1, "LPDAN_queue_name=lp"};
  HostRecord host{3, "Print Host: h", "10.1.2.3", 300};
  FileAssocRecord assoc{4, "*.ps", "PostScript", 1};
  ASSERT_EQ(qsaModQueue(0, &queue, ModOperation::Add), ResultCode::Success);
  ASSERT_EQ(qsaModDestination(0, &dest, ModOperation::Add), ResultCode::Success);
  ASSERT_EQ(qsaModHost(0, &host, ModOperation::Add), ResultCode::Success);
  ASSERT_EQ(qsaModFileAssoc(0, &assoc, ModOperation::Add), ResultCode::Success);

  // A changed DestID has no effect: the key name is the identifier.
  user_key("Destinations\\00000002").set_dword("DestID", 99);
  EXPECT_EQ(dword_value(user_key("Hosts\\00000003"), "Timeout"), 300u);

  Enumeration q = enumerate(qsaEnumQueues);
  Enumeration d = enumerate(qsaEnumDestinations);
  Enumeration h = enumerate(qsaEnumHosts);
  Enumeration f = enumerate(qsaEnumFileAssocs);
  // The four Adds give four records in all; the record(0) reads below take the first record of
  // each kind.
  ASSERT_EQ(q.count + d.count + h.count + f.count, 4u);
  EXPECT_STREQ(q.record<QueueRecord>(0).NameValuePairs, "LPDAN_queue_name=lp");
  EXPECT_EQ(q.record<QueueRecord>(0).Schedule, 0x00010203u);
  // Id is 2 although DestID was just set to 99.
  EXPECT_EQ(d.record<DestinationRecord>(0).Id, 2u);
  EXPECT_EQ(d.record<DestinationRecord>(0).Port, 515u);
  EXPECT_EQ(d.record<DestinationRecord>(0).Host, 3u);
  EXPECT_STREQ(h.record<HostRecord>(0).Address, "10.1.2.3");
  EXPECT_STREQ(f.record<FileAssocRecord>(0).Pattern, "*.ps");
  EXPECT_STREQ(f.record<FileAssocRecord>(0).Name, "PostScript");

  // Records taken from the enumeration buffer go straight back to Modify. Their texts must save
  // unchanged, and the destination's DestID is rewritten from 99 back to 2, its key name.
  ASSERT_EQ(qsaModFileAssoc(4, &f.record<FileAssocRecord>(0), ModOperation::Modify), ResultCode::Success);
  ASSERT_EQ(qsaModDestination(2, &d.record<DestinationRecord>(0), ModOperation::Modify), ResultCode::Success);
  reg::RegKey assoc_key = user_key("FileAssociations\\00000004");
  EXPECT_EQ(string_value(assoc_key, "Pattern"), "*.ps");
  EXPECT_EQ(string_value(assoc_key, ""), "PostScript");
  EXPECT_EQ(dword_value(user_key("Destinations\\00000002"), "DestID"), 2u);
}

// Only a host with Id 3 exists. Delete of destination 3 and file association 3 fails because those
// kinds have no such key, and the host key survives both calls.
TEST_F(SpoolcoreTest, DeleteOfEveryKindRemovesOnlyThatKey) {
  HostRecord host{3, "h", "a", 300};
  ASSERT_EQ(qsaModHost(0, &host, ModOperation::Add), ResultCode::Success);
  EXPECT_EQ(qsaModDestination(3, nullptr, ModOperation::Delete), ResultCode::Failure);
  EXPECT_EQ(qsaModFileAssoc(3, nullptr, ModOperation::Delete), ResultCode::Failure);
  EXPECT_TRUE(user_key_exists("Hosts\\00000003"));
  EXPECT_EQ(qsaModHost(3, nullptr, ModOperation::Delete), ResultCode::Success);
  EXPECT_FALSE(user_key_exists("Hosts\\00000003"));
}

TEST_F(SpoolcoreTest, MajorVersionZeroGetsNoRecordsAndWritesNothing) {
  QueueRecord queue = queue_record(1, "Q");
  ASSERT_EQ(qsaModQueue(0, &queue, ModOperation::Add), ResultCode::Success);
  machine_key("Protocols\\00000001").set_string("", "LPR/LPD");

  // From here the client, as the test name says, gets no records: Add fails and writes nothing,
  // yet enumeration still reports a size and a count.
  ASSERT_EQ(qsaInitialize(1), ResultCode::Success);
  QueueRecord other = queue_record(2, "Other");
  EXPECT_EQ(qsaModQueue(0, &other, ModOperation::Add), ResultCode::Failure);
  EXPECT_FALSE(user_key_exists("Queues\\00000002"));

  // The needed size counts the texts alone; no record is written; the count is reported.
  uint32_t needed = 0, count = 0;
  ASSERT_EQ(qsaEnumQueues(nullptr, 0, &needed, &count), ResultCode::MoreData);
  // Traced: "Q" takes 2 bytes, "tx" 3, "00000001" 9 and "LPDAN_queue_name=lp" 20, each with its
  // NUL and with no record size added.
  EXPECT_EQ(needed, 2u + 3 + 9 + 20);
  std::vector<std::byte> buffer(needed, kUntouched);
  ASSERT_EQ(qsaEnumQueues(buffer.data(), needed, &needed, &count), ResultCode::Success);
  EXPECT_EQ(count, 1u);
  // Every byte still equals kUntouched, so nothing was copied even though Success and a count of 1
  // were returned.
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::byte b) { return b == kUntouched; }));
  ASSERT_EQ(qsaEnumProtocols(nullptr, 0, &needed, &count), ResultCode::MoreData);
  // 8 is the name "LPR/LPD" with its NUL, plus 1 more byte; again no record size is counted.
  EXPECT_EQ(needed, 8u + 1);
}

}  // namespace
}  // namespace spoolcore::testing
