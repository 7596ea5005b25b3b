// The task manager's job records: placement in the caller's buffer, the order of the
// destinations with round robin, which jobs are taken, and jobs that cannot be built.

#include <cstring>
#include <string>

#include "spoolcore/private/job_record_reading.h"
#include "spoolcore/private/tm_job_reading.h"

#include "spoolcore/tests/job_fixture.h"

namespace spoolcore::testing {
namespace {

constexpr uint32_t kQueue = 0x51;
constexpr uint32_t kJob = 0x6A000001;

// The two calls of qsaTMGetJob, the second with exactly the size needed (plus `extra`).
struct Fetched {
  ResultCode first = ResultCode::Failure;
  ResultCode second = ResultCode::Failure;
  uint32_t needed = 0xDEADBEEF;
  std::vector<std::byte> buffer;
  const TMJobRecord& header(std::size_t k = 0) const {
    return *reinterpret_cast<const TMJobRecord*>(buffer.data() + k * sizeof(TMJobRecord));
  }
  const std::byte* at(std::size_t offset) const { return buffer.data() + offset; }
  const std::byte* end() const { return buffer.data() + buffer.size(); }
};

Fetched fetch(uint32_t id, uint32_t extra = 0) {
  Fetched f;
  f.first = qsaTMGetJob(id, nullptr, 0, &f.needed);
  if (f.first != ResultCode::MoreData) return f;
  f.buffer.assign(f.needed + extra, kUntouched);
  f.second = qsaTMGetJob(id, f.buffer.data(), static_cast<uint32_t>(f.buffer.size()), &f.needed);
  return f;
}

uint32_t current_destination(uint32_t queue) {
  uint32_t value = 0xDEADBEEF;
  SpoolcoreTest::user_key("Queues\\" + hex8(queue)).get_dword("CurrentDestination", value);
  return value;
}

// A record's values and texts in one line, wherever in a buffer it lies.
std::string record_text(const TMJobRecord& r) {
  auto text = [](const char* t) { return t ? std::string(t) : std::string("(null)"); };
  std::string out = std::to_string(r.Id) + " " + std::to_string(r.SubmitTime) + " " + std::to_string(r.PrintTime) +
                    " " + text(r.UserName) + " " + text(r.HostName) + " " + text(r.Name) + " " + text(r.TempFile) +
                    " " + text(r.CFFile) + " " + text(r.DynaDest) + " " + text(r.DynaDestAttrs) + " " +
                    std::to_string(r.CopyCount) + " " + std::to_string(r.DestinationType) + " " +
                    std::to_string(r.PrintOptions) + " " + std::to_string(r.CompletionStatus) + " " +
                    std::to_string(r.QueueID) + " " + std::to_string(r.DestCount);
  for (uint32_t k = 0; r.DestEntries && k < r.DestCount; ++k) {
    const TMDestRecord& e = r.DestEntries[k];
    out += " [" + std::to_string(e.DestID) + " " + std::to_string(e.HostID) + " " + text(e.Address) + " " +
           std::to_string(e.Timeout) + " " + std::to_string(e.Port) + " " + std::to_string(e.Protocol) + " " +
           std::to_string(e.IsDynamic) + " " + text(e.NameValuePairs) + "]";
  }
  return out;
}

// What qsaTMReadJobs hands over: each record as text, or "left out" with the job's id.
struct Read {
  std::vector<std::string> records;
  std::size_t stop_after = SIZE_MAX;
  static uint8_t take(uint32_t job_id, const TMJobRecord* record, void* context) {
    auto& read = *static_cast<Read*>(context);
    read.records.push_back(record ? record_text(*record) : "left out " + std::to_string(job_id));
    if (record) {
      EXPECT_EQ(record->Id, job_id);
    }
    return read.records.size() < read.stop_after ? 1 : 0;
  }
};

class TmRecordsTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    add_host(1, "printer-a.example.net", 45);
    add_host(2, "10.0.0.2", 30);
    add_host(3, "printer-c", 20);
    add_destination(0xA, 1, 0, "LPDAN_queue_name=a");
    add_destination(0xB, 2, 9100, "LPDAN_queue_name=bb");
    add_destination(0xC, 3, 0, "");
  }

  // The job's part of a record holds exactly these texts, downward from `top`.
  static void expect_texts_below(const char* top, const std::vector<const char*>& texts) {
    const char* cursor = top;
    for (const char* text : texts) {
      cursor -= std::strlen(text) + 1;
      EXPECT_EQ(static_cast<const void*>(text), static_cast<const void*>(cursor)) << text;
    }
  }
};

TEST_F(TmRecordsTest, RecordHoldsTheJobTheQueueAndTheDestinationsInPlace) {
  add_queue(kQueue, "0000000A;0000000B");
  put_job(kJob, kQueue, 0x1005, "/spool/KQPx");
  user_key("Jobs\\" + hex8(kJob)).set_string("DynaDest", "dd");
  user_key("Jobs\\" + hex8(kJob)).set_string("DynaDestAttrs", "attrs");

  Fetched f = fetch(kJob);
  ASSERT_EQ(f.first, ResultCode::MoreData);
  ASSERT_EQ(f.second, ResultCode::Success);
  const TMJobRecord& h = f.header();
  EXPECT_EQ(h.Id, kJob);
  EXPECT_EQ(h.SubmitTime, 1000 + kJob);
  EXPECT_EQ(h.PrintTime, 2000 + kJob);
  EXPECT_EQ(h.CopyCount, 2u);
  EXPECT_EQ(h.DestinationType, 0u);
  EXPECT_EQ(h.PrintOptions, 5u);
  EXPECT_EQ(h.CompletionStatus, 0x1005u);
  EXPECT_EQ(h.QueueID, kQueue);
  ASSERT_EQ(h.DestCount, 2u);
  // With the exact size the entries follow the header.
  EXPECT_EQ(reinterpret_cast<const std::byte*>(h.DestEntries), f.at(sizeof(TMJobRecord)));

  const TMDestRecord& a = h.DestEntries[0];
  const TMDestRecord& b = h.DestEntries[1];
  EXPECT_EQ(a.DestID, 0xAu);
  EXPECT_EQ(a.HostID, 1u);
  EXPECT_STREQ(a.Address, "printer-a.example.net");
  EXPECT_EQ(a.Timeout, 45u);
  EXPECT_EQ(a.Port, 515u);  // the protocol's port for a destination without its own
  EXPECT_EQ(a.Protocol, 1u);
  EXPECT_STREQ(a.NameValuePairs, "LPDAN_queue_name=a");
  EXPECT_EQ(b.DestID, 0xBu);
  EXPECT_EQ(b.Port, 9100u);
  EXPECT_STREQ(b.Address, "10.0.0.2");

  // Texts from the top: the job's, then each entry's (address above its options).
  expect_texts_below(reinterpret_cast<const char*>(f.end()),
                     {h.CFFile, h.TempFile, h.UserName, h.HostName, h.Name, h.DynaDest, h.DynaDestAttrs, a.Address,
                      a.NameValuePairs, b.Address, b.NameValuePairs});
  EXPECT_STREQ(h.TempFile, "/spool/KQPx");
  EXPECT_STREQ(h.Name, ("doc " + hex8(kJob)).c_str());
  EXPECT_STREQ(h.DynaDestAttrs, "attrs");
  EXPECT_EQ(f.needed, f.buffer.size());
}

// A printed document's copies, each printed as often as its queue prints every document.
TEST_F(TmRecordsTest, TheRecordsCopyCountIsTheJobsCopiesTimesTheQueues) {
  add_queue(kQueue, "0000000A");
  put_job(kJob, kQueue, 0x1005, "/spool/KQPx");
  user_key("Jobs\\" + hex8(kJob)).set_dword("Copies", 3);
  Fetched f = fetch(kJob);
  ASSERT_EQ(f.second, ResultCode::Success);
  EXPECT_EQ(f.header().CopyCount, 6u);
}

TEST_F(TmRecordsTest, RoundRobinStartsAtTheQueuePositionAndAdvancesIt) {
  struct Case {
    const char* destinations;
    uint32_t current;
    std::vector<uint32_t> order;
    uint32_t stored;
  } cases[] = {
      {"0000000A;0000000B", 1, {0xB, 0xA}, 0},
      {"0000000A;0000000B;0000000C", 7, {0xB, 0xC, 0xA}, 2},
      {"0000000A;0000000B;0000000C", 0, {0xA, 0xB, 0xC}, 1},
  };
  put_job(kJob, kQueue, 5);
  for (const auto& c : cases) {
    add_queue(kQueue, c.destinations, 1, 0, 0, c.current);
    uint32_t needed = 0;
    ASSERT_EQ(qsaTMGetJob(kJob, nullptr, 0, &needed), ResultCode::MoreData);
    EXPECT_EQ(current_destination(kQueue), c.current) << "the size alone does not advance it";
    Fetched f = fetch(kJob);
    ASSERT_EQ(f.second, ResultCode::Success);
    std::vector<uint32_t> order;
    for (uint32_t k = 0; k < f.header().DestCount; ++k) order.push_back(f.header().DestEntries[k].DestID);
    EXPECT_EQ(order, c.order) << c.destinations;
    EXPECT_EQ(current_destination(kQueue), c.stored) << c.destinations;
  }

  // A record whose entries then fail has still taken its turn.
  add_queue(kQueue, "0000000A;0000000F", 1, 0, 0, 1);
  EXPECT_EQ(fetch(kJob).second, ResultCode::Failure);
  EXPECT_EQ(current_destination(kQueue), 0u);

  // Every record of one fetch takes the next turn: two jobs start at two positions.
  add_queue(kQueue, "0000000A;0000000B;0000000C", 1, 0, 0, 2);
  put_job(kJob + 1, kQueue, 5);
  Enumeration all = enumerate(qsaTMGetJobs);
  ASSERT_EQ(all.second, ResultCode::Success);
  ASSERT_EQ(all.count, 2u);
  EXPECT_EQ(all.record<TMJobRecord>(0).DestEntries[0].DestID, 0xCu);
  EXPECT_EQ(all.record<TMJobRecord>(1).DestEntries[0].DestID, 0xAu);
  EXPECT_EQ(current_destination(kQueue), 1u);
}

TEST_F(TmRecordsTest, JobThatCannotBeBuiltFails) {
  user_key("Destinations\\0000000D").set_dword("Host", 99);  // no such host
  reg::RegKey d = user_key("Destinations\\0000000E");
  d.set_dword("Host", 1);
  d.set_dword("Protocol", 7);  // no such protocol
  struct Case {
    const char* name;
    const char* destinations;
    uint32_t type;
    uint32_t is_dynamic;
    ResultCode result;
    uint32_t dest_count;
  } cases[] = {
      {"trailing ;", "0000000A;", 0, 0, ResultCode::Failure, 0},
      {"unknown destination", "0000000A;0000000F", 0, 0, ResultCode::Failure, 0},
      {"missing host", "0000000D", 0, 0, ResultCode::Failure, 0},
      {"missing protocol", "0000000E", 0, 0, ResultCode::Failure, 0},
      {"no destinations", "", 0, 0, ResultCode::Failure, 0},
      {"SLP queue without dynamic flag", "", 4, 0, ResultCode::Failure, 0},
      {"SLP queue", "", 4, 1, ResultCode::Success, 0},
  };
  put_job(kJob, kQueue, 5);
  for (const auto& c : cases) {
    add_queue(kQueue, c.destinations, c.type, 0, c.is_dynamic);
    Fetched f = fetch(kJob);
    EXPECT_EQ(f.first, ResultCode::MoreData) << c.name;
    EXPECT_EQ(f.second, c.result) << c.name;
    if (c.result == ResultCode::Success) {
      EXPECT_EQ(f.header().DestCount, 0u);
      EXPECT_EQ(f.header().DestEntries, nullptr);
      EXPECT_EQ(f.needed, sizeof(TMJobRecord) + 32);  // 29 bytes of texts, padded
    }
  }
}

TEST_F(TmRecordsTest, UnknownJobAndJobWithoutQueue) {
  uint32_t needed = 0;
  EXPECT_EQ(qsaTMGetJob(kJob, nullptr, 0, &needed), ResultCode::UnknownObject);
  EXPECT_EQ(needed, 0xFFFFFFFFu);
  put_job(kJob, 0x999, 5);
  EXPECT_EQ(qsaTMGetJob(kJob, nullptr, 0, &needed), ResultCode::Failure);
  EXPECT_EQ(needed, 0u);
}

TEST_F(TmRecordsTest, AllPendingJobsAreFetchedAndOthersLeftOut) {
  add_queue(kQueue, "0000000A;0000000B");
  add_queue(0x52, "", 4, 0, 1);         // SLP
  add_queue(0x53, "0000000A;", 0);      // trailing ;
  put_job(0x6A000001, kQueue, 3);       // printed
  put_job(0x6A000002, kQueue, 0x1004);  // failed with warnings
  put_job(0x6A000003, kQueue, 6);       // cancelled
  put_job(0x6A000004, 0x999, 5);        // its queue is gone
  put_job(0x6A000005, 0x52, 5, "/spool/KQPslp");
  put_job(0x6A000006, 0x53, 5);  // cannot be built
  put_job(0x6A000007, kQueue, 0x1002, "/spool/KQPlpd");

  Enumeration f = enumerate(qsaTMGetJobs);
  ASSERT_EQ(f.first, ResultCode::MoreData);
  ASSERT_EQ(f.second, ResultCode::Success);
  ASSERT_EQ(f.count, 2u);
  const auto* headers = reinterpret_cast<const TMJobRecord*>(f.buffer.data());
  EXPECT_EQ(headers[0].Id, 0x6A000005u);
  EXPECT_EQ(headers[0].DestEntries, nullptr);
  EXPECT_STREQ(headers[0].TempFile, "/spool/KQPslp");
  EXPECT_EQ(headers[1].Id, 0x6A000007u);
  ASSERT_EQ(headers[1].DestCount, 2u);
  // The first job's part takes the top, the second's lies directly below it and ends where
  // the headers end.
  EXPECT_EQ(headers[0].CFFile + 3, reinterpret_cast<const char*>(f.buffer.data() + f.buffer.size()));
  EXPECT_EQ(reinterpret_cast<const std::byte*>(headers[1].DestEntries), f.buffer.data() + 2 * sizeof(TMJobRecord));
  EXPECT_STREQ(headers[1].DestEntries[1].Address, "10.0.0.2");

  // The jobs left out keep their failure one by one.
  uint32_t needed = 0;
  std::vector<std::byte> buffer(4096);
  EXPECT_EQ(qsaTMGetJob(0x6A000006, buffer.data(), 4096, &needed), ResultCode::Failure);
  EXPECT_EQ(qsaTMGetJob(0x6A000004, buffer.data(), 4096, &needed), ResultCode::Failure);
  // A finished job is built when asked for.
  EXPECT_EQ(qsaTMGetJob(0x6A000003, buffer.data(), 4096, &needed), ResultCode::Success);
}

// The one-pass read brings the records of qsaTMGetJobs in its order, and names the pending jobs
// it leaves out; round robin takes its turns as in a fill. A reader may stop the read.
TEST_F(TmRecordsTest, ReadingOneAtATimeGivesWhatTheTwoCallsGiveAndNamesTheJobsLeftOut) {
  add_queue(kQueue, "0000000A;0000000B");
  add_queue(0x52, "", 4, 0, 1);                               // SLP
  add_queue(0x53, "0000000A;", 0);                            // cannot be built
  add_queue(0x54, "0000000A;0000000B;0000000C", 1, 0, 0, 1);  // round robin
  put_job(0x6A000001, kQueue, 3);                             // printed
  put_job(0x6A000002, 0x54, 5, "/spool/KQPrr1");
  put_job(0x6A000003, 0x999, 5);  // its queue is gone
  put_job(0x6A000004, 0x52, 5, "/spool/KQPslp");
  put_job(0x6A000005, 0x53, 5);
  put_job(0x6A000006, 0x54, 0x1002, "/spool/KQPrr2");
  user_key("Jobs\\6A000006").set_string("DynaDestAttrs", "attrs");
  put_job(0x6A000007, kQueue, 6);  // cancelled

  Read read;
  ASSERT_EQ(qsaTMReadJobs(&Read::take, nullptr, &read), ResultCode::Success);
  EXPECT_EQ(current_destination(0x54), 0u);  // two turns taken
  add_queue(0x54, "0000000A;0000000B;0000000C", 1, 0, 0, 1);
  Enumeration all = enumerate(qsaTMGetJobs);
  ASSERT_EQ(all.second, ResultCode::Success);
  ASSERT_EQ(all.count, 3u);
  const std::vector<std::string> expected = {
      record_text(all.record<TMJobRecord>(0)), "left out " + std::to_string(0x6A000003),
      record_text(all.record<TMJobRecord>(1)), "left out " + std::to_string(0x6A000005),
      record_text(all.record<TMJobRecord>(2))};
  EXPECT_EQ(read.records, expected);

  Read first_two;
  first_two.stop_after = 2;
  ASSERT_EQ(qsaTMReadJobs(&Read::take, nullptr, &first_two), ResultCode::Success);
  EXPECT_EQ(first_two.records.size(), 2u);
  EXPECT_EQ(current_destination(0x54), 1u);  // the first job's turn only
  EXPECT_EQ(qsaTMReadJobs(nullptr, nullptr, nullptr), ResultCode::Failure);

  // A read no longer wanted ends before its first record (its load of the jobs is asked too):
  // nothing is handed over and no round-robin turn is taken.
  Read unwanted;
  ASSERT_EQ(qsaTMReadJobs(
                &Read::take, [](void*) -> uint8_t { return 0; }, &unwanted),
            ResultCode::Success);
  EXPECT_TRUE(unwanted.records.empty());
  EXPECT_EQ(current_destination(0x54), 1u);
}

// qsaReadJobRecords: the named jobs in the order named, each as qsaEnumJobs packs it; null for
// one that is not stored; the reader may stop the read.
TEST_F(TmRecordsTest, NamedJobsAreReadTogetherAsTheEnumerationPacksThem) {
  add_queue(kQueue, "0000000A");
  put_job(0x6A000001, kQueue, 3);
  put_job(0x6A000002, kQueue, 5, "/spool/KQP2");
  struct Records {
    std::vector<std::string> seen;
    std::size_t stop_after = SIZE_MAX;
    static uint8_t take(uint32_t job_id, const JobRecord* record, void* context) {
      auto& read = *static_cast<Records*>(context);
      read.seen.push_back(record ? std::to_string(record->Id) + " " + record->FilePath + " " +
                                       std::to_string(record->CompletionStatus)
                                 : "none " + std::to_string(job_id));
      return read.seen.size() < read.stop_after ? 1 : 0;
    }
  };
  Enumeration all = enumerate(qsaEnumJobs);
  ASSERT_EQ(all.count, 2u);
  const auto text = [&all](std::uint32_t index) {
    const JobRecord& record = all.record<JobRecord>(index);
    return std::to_string(record.Id) + " " + record.FilePath + " " + std::to_string(record.CompletionStatus);
  };
  const std::uint32_t ids[] = {0x6A000002, 0x6A0000FF, 0x6A000001};
  Records read;
  ASSERT_EQ(qsaReadJobRecords(ids, 3, &Records::take, &read), ResultCode::Success);
  EXPECT_EQ(read.seen, (std::vector<std::string>{text(1), "none " + std::to_string(0x6A0000FF), text(0)}));

  Records first;
  first.stop_after = 1;
  ASSERT_EQ(qsaReadJobRecords(ids, 3, &Records::take, &first), ResultCode::Success);
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_EQ(qsaReadJobRecords(ids, 3, nullptr, nullptr), ResultCode::Failure);
  EXPECT_EQ(qsaReadJobRecords(nullptr, 1, &Records::take, &read), ResultCode::Failure);
}

TEST_F(TmRecordsTest, OnlyFinishedJobsGiveNothing) {
  add_queue(kQueue, "0000000A");
  put_job(0x6A000001, kQueue, 3);
  put_job(0x6A000002, 0x999, 5);  // its queue is gone: left out
  uint32_t needed = 7, count = 7;
  EXPECT_EQ(qsaTMGetJobs(nullptr, 0, &needed, &count), ResultCode::Success);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(TmRecordsTest, LargerBufferKeepsHeadersAtTheStartAndPartsAtTheTop) {
  add_queue(kQueue, "0000000A;0000000B;0000000C");
  put_job(0x6A000001, kQueue, 5, "/spool/KQP1");
  put_job(0x6A000002, kQueue, 5, "/spool/KQP22");
  for (uint32_t extra : {1u, 3u, 100u}) {
    Enumeration f = enumerate(qsaTMGetJobs, extra);
    ASSERT_EQ(f.second, ResultCode::Success) << extra;
    ASSERT_EQ(f.count, 2u);
    const auto* headers = reinterpret_cast<const TMJobRecord*>(f.buffer.data());
    EXPECT_EQ(headers[0].CFFile + 3, reinterpret_cast<const char*>(f.buffer.data() + f.buffer.size()));
    for (int k = 0; k < 2; ++k) {
      const auto offset = reinterpret_cast<const std::byte*>(headers[k].DestEntries) - f.buffer.data();
      EXPECT_EQ(offset % 8, 0) << "entries are aligned";
      EXPECT_GE(offset, static_cast<std::ptrdiff_t>(2 * sizeof(TMJobRecord)));
      EXPECT_EQ(headers[k].DestEntries[2].DestID, 0xCu);
    }
    // Free space between the last header and the lowest part is left untouched (less than
    // eight bytes of it go to keeping the entries aligned).
    if (extra >= 8) {
      EXPECT_EQ(f.buffer[2 * sizeof(TMJobRecord)], kUntouched);
    }
  }
}

TEST_F(TmRecordsTest, ChangesBetweenTheCallsNeverOverrunTheBuffer) {
  add_queue(kQueue, "0000000A");
  put_job(0x6A000001, kQueue, 5);
  uint32_t needed = 0, count = 0;
  ASSERT_EQ(qsaTMGetJobs(nullptr, 0, &needed, &count), ResultCode::MoreData);
  const uint32_t first = needed;
  // More data arrives before the second call: a longer text and another job.
  user_key("Jobs\\6A000001").set_string("TempFile", std::string(300, 't'));
  put_job(0x6A000002, kQueue, 5);
  std::vector<std::byte> buffer(first, kUntouched);
  EXPECT_EQ(qsaTMGetJobs(buffer.data(), first, &needed, &count), ResultCode::MoreData);
  EXPECT_GT(needed, first);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::byte b) { return b == kUntouched; }));
  // A queue deleted meanwhile takes its job out of the second call; the rest still fits.
  add_queue(0x52, "0000000A");
  put_job(0x6A000003, 0x52, 5);
  ASSERT_EQ(qsaTMGetJobs(nullptr, 0, &needed, &count), ResultCode::MoreData);
  buffer.assign(needed, kUntouched);
  user_key("Queues").delete_subkey("00000052");
  EXPECT_EQ(qsaTMGetJobs(buffer.data(), static_cast<uint32_t>(buffer.size()), &needed, &count), ResultCode::Success);
  EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace spoolcore::testing
