// The buffer protocol of our own programs against a list function that misbehaves on request:
// one that grows between the calls, one that fails, one that answers MoreData without asking
// for more room.

#include <gtest/gtest.h>

#include "spoolcore/private/record_buffer.h"

namespace spoolcore {
namespace {

// A fake list function whose list grows by one record after each call, `growths` times.
struct GrowingList {
  static inline int calls = 0;
  static inline int growths = 0;
  static inline std::uint32_t records = 1;
  static ResultCode enumerate(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
    ++calls;
    *needed = records * sizeof(HostRecord);
    const bool fits = buffer != nullptr && size >= *needed;
    if (fits) {
      *count = records;
      auto* written = static_cast<HostRecord*>(buffer);
      for (std::uint32_t i = 0; i < records; ++i) written[i] = HostRecord{i + 1, nullptr, nullptr, 0};
    }
    if (growths-- > 0) ++records;
    return fits ? ResultCode::Success : ResultCode::MoreData;
  }
};

TEST(RecordBuffer, AListThatGrowsBetweenTheCallsIsFetchedWithItsNewSize) {
  struct Case {
    const char* name;
    int growths;
    std::uint32_t hint;
    ResultCode result;
    std::uint32_t count;
    int calls;
  };
  constexpr std::uint32_t kRecord = sizeof(HostRecord);
  const Case cases[] = {
      {"size call, then the fetch", 0, 0, ResultCode::Success, 1, 2},
      {"grown once after the size call", 1, 0, ResultCode::Success, 2, 3},
      {"a hint large enough: the fetch alone", 0, 4 * kRecord, ResultCode::Success, 1, 1},
      {"a hint too small: its MoreData tells the size", 0, kRecord / 2, ResultCode::Success, 1, 2},
      // Jobs submitted by the thousand while the list is read: it grows under every call, and
      // is still read whole, the room left for growth catching up with it.
      {"grows under every call: read whole all the same", 1000, 0, ResultCode::Success, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrowingList::calls = 0;
    GrowingList::growths = c.growths;
    GrowingList::records = 1;
    const RecordBuffer buffer = fetch_records(GrowingList::enumerate, c.hint);
    EXPECT_EQ(buffer.result, c.result);
    const std::span<const HostRecord> records = buffer.records<HostRecord>();
    ASSERT_EQ(records.size(), c.count);
    for (std::uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(records[i].Id, i + 1);  // all of them, in order
    EXPECT_EQ(GrowingList::calls, c.calls);
  }
}

TEST(RecordBuffer, AFailedOrConfusedCallEndsTheFetchWithoutRecords) {
  int calls = 0;
  auto failing = [&](void*, uint32_t, uint32_t* needed, uint32_t* count) {
    ++calls;
    *needed = 0xFFFFFFFF;  // as for a job that does not exist: nothing is allocated for it
    *count = 3;
    return ResultCode::UnknownObject;
  };
  RecordBuffer buffer = fetch_records(failing);
  EXPECT_EQ(buffer.result, ResultCode::UnknownObject);
  EXPECT_TRUE(buffer.records<HostRecord>().empty());
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(calls, 1);

  // MoreData that asks for no more than the buffer has would only be asked again.
  calls = 0;
  auto confused = [&](void*, uint32_t size, uint32_t* needed, uint32_t*) {
    ++calls;
    *needed = size == 0 ? 64 : size;
    return ResultCode::MoreData;
  };
  buffer = fetch_records(confused);
  EXPECT_EQ(buffer.result, ResultCode::MoreData);
  EXPECT_TRUE(buffer.records<HostRecord>().empty());
  EXPECT_EQ(calls, 2);
}

TEST(RecordBuffer, ACountBeyondTheBufferGivesOnlyTheRecordsThatFit) {
  auto overcounting = [](void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
    *needed = 2 * sizeof(HostRecord);
    if (size < *needed) return ResultCode::MoreData;
    static_cast<HostRecord*>(buffer)[0] = HostRecord{7, nullptr, nullptr, 0};
    static_cast<HostRecord*>(buffer)[1] = HostRecord{8, nullptr, nullptr, 0};
    *count = 1000;
    return ResultCode::Success;
  };
  const RecordBuffer buffer = fetch_records(overcounting);
  ASSERT_EQ(buffer.records<HostRecord>().size(), 2u);
  EXPECT_EQ(buffer.records<HostRecord>()[1].Id, 8u);
}

}  // namespace
}  // namespace spoolcore
