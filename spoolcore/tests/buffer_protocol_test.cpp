// The caller-owned buffer protocol over every kind: size 0 first, then the exact size; an
// empty kind; a missing kind's key; records from the start, texts from the end downward.

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>

#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {
namespace {

// One kind's enumerate call, the key its objects live under, and whether that key is the machine's
// rather than the user's.
struct KindCase {
  const char* name;
  EnumFunction enumerate;
  std::string key;
  bool machine;
};

// ctest shows the case by name, not by its bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

const KindCase kAllKinds[] = {
    {"Queues", qsaEnumQueues, "Queues", false},
    {"Destinations", qsaEnumDestinations, "Destinations", false},
    {"Transformations", qsaEnumTxformations, "Transformations", false},
    {"FileAssociations", qsaEnumFileAssocs, "FileAssociations", false},
    {"Hosts", qsaEnumHosts, "Hosts", false},
    {"Protocols", qsaEnumProtocols, "Protocols", true},
    {"Jobs", qsaEnumJobs, "Jobs", false},
};

class EveryKind : public SpoolcoreTest, public ::testing::WithParamInterface<KindCase> {};

// No key is created here, so the kind's key is missing. The call must fail and leave the sentinel
// values and every buffer byte as they were.
TEST_P(EveryKind, MissingKeyFailsAndWritesNoOutArgument) {
  uint32_t needed = 0xDEADBEEF, count = 0xDEADBEEF;
  std::vector<std::byte> buffer(64, kUntouched);
  EXPECT_EQ(GetParam().enumerate(buffer.data(), 64, &needed, &count), ResultCode::Failure);
  EXPECT_EQ(needed, 0xDEADBEEF);
  EXPECT_EQ(count, 0xDEADBEEF);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::byte b) { return b == kUntouched; }));
}

TEST_P(EveryKind, EmptyKeySucceedsAtOnceWithNothing) {
  // The kind's key is created with no objects under it.
  if (GetParam().machine)
    machine_key(GetParam().key);
  else
    user_key(GetParam().key);
  uint32_t needed = 0xDEADBEEF, count = 0xDEADBEEF;
  // With nothing to report, the size-0 call succeeds at once rather than asking for more room.
  EXPECT_EQ(GetParam().enumerate(nullptr, 0, &needed, &count), ResultCode::Success);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(kAllKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Two objects of a kind with known texts, and how to read a record's text fields back
// (in packing order: the highest first).
struct FilledCase {
  const char* name;
  EnumFunction enumerate;
  std::size_t record_size;
  std::function<void()> arrange;
  // Returns the text pointers of record i in packing order, so each can be checked for content and
  // position.
  std::function<std::vector<const char*>(const Enumeration&, std::size_t)> texts;
  std::vector<std::vector<std::string>> expected;  // per object, in packing order
};

// ctest shows the case by name, not by its bytes.
void PrintTo(const FilledCase& c, std::ostream* out) { *out << c.name; }

void write_values(const reg::RegKey& key, const std::vector<std::pair<std::string, std::string>>& texts) {
  for (const auto& [name, text] : texts) ASSERT_EQ(key.set_string(name, text), reg::Status::Ok);
}

std::vector<FilledCase> filled_cases() {
  return {
      {"Queues",
       qsaEnumQueues,
       sizeof(QueueRecord),
       [] {
         // The second queue's empty Transformations text still takes one byte for its terminator.
         write_values(SpoolcoreTest::user_key("Queues\\00000001"), {{"", "Alpha"},
                                                                    {"Transformations", "tx1"},
                                                                    {"Destinations", "0000000A;0000000B"},
                                                                    {"NameValuePairs", "LPDAN_queue_name=lp"}});
         write_values(SpoolcoreTest::user_key("Queues\\00000002"),
                      {{"", "Beta"},
                       {"Transformations", ""},
                       {"Destinations", "0000000C"},
                       {"NameValuePairs", "LPDAN_queue_name=raw;AN_print_banner=no"}});
       },
       [](const Enumeration& e, std::size_t i) {
         const auto& r = e.record<QueueRecord>(i);
         return std::vector<const char*>{r.Name, r.Transformations, r.Destinations, r.NameValuePairs};
       },
       {{"Alpha", "tx1", "0000000A;0000000B", "LPDAN_queue_name=lp"},
        {"Beta", "", "0000000C", "LPDAN_queue_name=raw;AN_print_banner=no"}}},
      {"Destinations",
       qsaEnumDestinations,
       sizeof(DestinationRecord),
       [] {
         write_values(SpoolcoreTest::user_key("Destinations\\0000000A"), {{"", "Dest A"}, {"NameValuePairs", "x=1"}});
         write_values(SpoolcoreTest::user_key("Destinations\\0000000B"), {{"", "Dest B"}, {"NameValuePairs", ""}});
       },
       [](const Enumeration& e, std::size_t i) {
         const auto& r = e.record<DestinationRecord>(i);
         return std::vector<const char*>{r.Name, r.NameValuePairs};
       },
       {{"Dest A", "x=1"}, {"Dest B", ""}}},
      {"FileAssociations",
       qsaEnumFileAssocs,
       sizeof(FileAssocRecord),
       [] {
         write_values(SpoolcoreTest::user_key("FileAssociations\\00000010"), {{"", "Reports"}, {"Pattern", "*.ps"}});
         write_values(SpoolcoreTest::user_key("FileAssociations\\00000011"), {{"", "Texts"}, {"Pattern", "*.txt"}});
       },
       [](const Enumeration& e, std::size_t i) {
         const auto& r = e.record<FileAssocRecord>(i);
         return std::vector<const char*>{r.Name, r.Pattern};
       },
       {{"Reports", "*.ps"}, {"Texts", "*.txt"}}},
      {"Hosts",
       qsaEnumHosts,
       sizeof(HostRecord),
       [] {
         write_values(SpoolcoreTest::user_key("Hosts\\00000020"), {{"", "Print Host: a"}, {"Address", "10.0.0.1"}});
         write_values(SpoolcoreTest::user_key("Hosts\\00000021"), {{"", "Print Host: b"}, {"Address", "printer.lan"}});
       },
       [](const Enumeration& e, std::size_t i) {
         const auto& r = e.record<HostRecord>(i);
         return std::vector<const char*>{r.Name, r.Address};
       },
       {{"Print Host: a", "10.0.0.1"}, {"Print Host: b", "printer.lan"}}},
      {"Protocols",
       qsaEnumProtocols,
       sizeof(ProtocolRecord),
       [] {
         write_values(SpoolcoreTest::machine_key("Protocols\\00000001"),
                      {{"", "LPR/LPD"}, {"NameValueDefs", "LPDAN_queue_name;Queue;S;;lp;."}});
         write_values(SpoolcoreTest::machine_key("Protocols\\00000002"), {{"", "Direct"}, {"NameValueDefs", ""}});
       },
       [](const Enumeration& e, std::size_t i) {
         const auto& r = e.record<ProtocolRecord>(i);
         return std::vector<const char*>{r.Name, r.NameValueDefs};
       },
       {{"LPR/LPD", "LPDAN_queue_name;Queue;S;;lp;."}, {"Direct", ""}}},
  };
}

// Each text counts its length plus one terminating byte. For Destinations this is "Dest A" 7 +
// "x=1" 4 + "Dest B" 7 + "" 1 = 19.
std::size_t total_text_bytes(const FilledCase& c) {
  std::size_t total = 0;
  for (const auto& object : c.expected)
    for (const auto& text : object) total += text.size() + 1;
  return total;
}

class FilledKind : public SpoolcoreTest, public ::testing::WithParamInterface<FilledCase> {};

TEST_P(FilledKind, ExactBufferIsFilledCompletelyRecordsUpTextsDown) {
  const FilledCase& c = GetParam();
  c.arrange();
  // The first result belongs to the size-0 call and the second to the call with a buffer of the
  // returned size.
  Enumeration e = enumerate(c.enumerate);
  ASSERT_EQ(e.first, ResultCode::MoreData);
  // The needed size has no padding: exactly two records plus every text with its terminator.
  EXPECT_EQ(e.needed, 2 * c.record_size + total_text_bytes(c));
  ASSERT_EQ(e.second, ResultCode::Success);
  ASSERT_EQ(e.count, 2u);
  // Every byte is written. A byte left alone keeps whatever fill it had, while a written
  // pointer or number may equal one fill byte by chance but not two different ones.
  constexpr std::byte kOtherFill = ~kUntouched;
  // A second run fills its buffer with the complement. A byte counts as unwritten only if it kept
  // the fill in both runs.
  std::vector<std::byte> other(e.buffer.size(), kOtherFill);
  uint32_t needed = 0, count = 0;
  ASSERT_EQ(c.enumerate(other.data(), static_cast<uint32_t>(other.size()), &needed, &count), ResultCode::Success);
  for (std::size_t i = 0; i < other.size(); ++i)
    EXPECT_FALSE(e.buffer[i] == kUntouched && other[i] == kOtherFill) << "byte " << i << " was not written";

  // Each text lies directly below the one before; the first ends at the buffer's end, the
  // last begins where the records end.
  const char* expected_end = reinterpret_cast<const char*>(e.buffer.data() + e.buffer.size());
  // Texts are walked from the buffer's end downward. Each text must end exactly where the previous
  // one began, so the packing leaves no gaps.
  for (std::size_t i = 0; i < 2; ++i) {
    std::vector<const char*> texts = c.texts(e, i);
    ASSERT_EQ(texts.size(), c.expected[i].size());
    for (std::size_t t = 0; t < texts.size(); ++t) {
      EXPECT_EQ(std::string(texts[t]), c.expected[i][t]);
      EXPECT_EQ(texts[t] + c.expected[i][t].size() + 1, expected_end);
      expected_end = texts[t];
    }
  }
  // After the last text, the pointer must meet the end of the records, so an exact buffer is used
  // to its last byte.
  EXPECT_EQ(expected_end, reinterpret_cast<const char*>(e.buffer.data() + 2 * c.record_size));
}

TEST_P(FilledKind, LargerBufferLeavesAGapBelowTheTexts) {
  const FilledCase& c = GetParam();
  c.arrange();
  // Sixteen bytes beyond the needed size.
  Enumeration e = enumerate(c.enumerate, 16);
  ASSERT_EQ(e.second, ResultCode::Success);
  const std::byte* gap = e.buffer.data() + 2 * c.record_size;
  // Records fill from the start and texts from the end, so the extra room lies between them,
  // untouched.
  EXPECT_TRUE(std::all_of(gap, gap + 16, [](std::byte b) { return b == kUntouched; }));
  EXPECT_EQ(std::string(c.texts(e, 0)[0]), c.expected[0][0]);
  // The lowest text, the last of the second object, begins just above the gap.
  EXPECT_EQ(reinterpret_cast<const std::byte*>(c.texts(e, 1).back()), gap + 16);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilledKind, ::testing::ValuesIn(filled_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A queue is added between the size query and the fill. The fill must measure again, return
// MoreData with the larger size, and write nothing into the now too small buffer.
TEST_F(SpoolcoreTest, SecondCallAfterGrowthAsksAgain) {
  user_key("Queues\\00000001").set_string("", "One");
  uint32_t needed = 0, count = 0;
  ASSERT_EQ(qsaEnumQueues(nullptr, 0, &needed, &count), ResultCode::MoreData);
  user_key("Queues\\00000002").set_string("", "Two");
  std::vector<std::byte> buffer(needed, kUntouched);
  const uint32_t first_size = needed;
  EXPECT_EQ(qsaEnumQueues(buffer.data(), first_size, &needed, &count), ResultCode::MoreData);
  EXPECT_GT(needed, first_size);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::byte b) { return b == kUntouched; }));
}

TEST_F(SpoolcoreTest, NoBufferWithASizeWritesNothing) {
  user_key("Hosts\\00000001").set_string("Address", "h");
  uint32_t needed = 0, count = 0xDEADBEEF;
  // A null buffer counts as no buffer even with a size given: only the needed size is reported,
  // and count keeps its sentinel.
  EXPECT_EQ(qsaEnumHosts(nullptr, 4096, &needed, &count), ResultCode::MoreData);
  // One record, plus one byte for the unset name and two for "h" and its terminator.
  EXPECT_EQ(needed, sizeof(HostRecord) + 1 + 2);
  EXPECT_EQ(count, 0xDEADBEEF);
}

}  // namespace
}  // namespace spoolcore::testing
