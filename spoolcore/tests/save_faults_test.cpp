// Saves and status entries on a failing disk: at an I/O error, a full disk or a failed sync
// in each file operation in turn, a queue's save leaves the whole old queue or the whole new
// one, never a mix, and a status entry is in the history exactly when the state it sets is,
// and reported as stored only when it is.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "spoolcore/private/status_batch.h"

#include "spoolcore/tests/spoolcore_fixture.h"
#include "testing/faulty_disk.h"

namespace spoolcore::testing {
namespace {

using platform::testing::DiskFault;
using platform::testing::faulty_disk;

constexpr int kMostOperations = 400;

const DiskFault kFaults[] = {DiskFault::IoError, DiskFault::DiskFull, DiskFault::SyncFails};

class SaveFaultsTest : public SpoolcoreTest {
 protected:
  void SetUp() override {
    faulty_disk();  // before the hives of this test open
    SpoolcoreTest::SetUp();
  }

  // Runs `change` with the fault at each operation in turn, from the first until a run in
  // which the fault no longer happens; `check` sees each outcome.
  template <class Arrange, class Change, class Check>
  void at_every_operation(Arrange arrange, Change change, Check check) {
    for (DiskFault fault : kFaults) {
      bool happened = true;
      for (int n = 1; happened; ++n) {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at operation " + std::to_string(n));
        ASSERT_LT(n, kMostOperations);
        arrange();
        faulty_disk().arm(fault, n);
        const ResultCode result = change();
        happened = faulty_disk().disarm();
        check(result, happened);
      }
    }
  }
};

QueueRecord queue_of(const char* text, uint32_t number) {
  return QueueRecord{0x51, text, number, number, number, number, number, number, text, text, text};
}

TEST_F(SaveFaultsTest, QueueSaveIsWholeOldOrWholeNew) {
  const QueueRecord old_queue = queue_of("old", 1);
  const QueueRecord new_queue = queue_of("new", 2);
  at_every_operation(
      [&] { ASSERT_EQ(qsaModQueue(0, &old_queue, ModOperation::Modify), ResultCode::Success); },
      [&] { return qsaModQueue(0, &new_queue, ModOperation::Modify); },
      [&](ResultCode result, bool happened) {
        if (!happened) {
          EXPECT_EQ(result, ResultCode::Success);
        }
        Enumeration e = enumerate(qsaEnumQueues);
        ASSERT_EQ(e.count, 1u);
        const QueueRecord& stored = e.record<QueueRecord>(0);
        const QueueRecord& expected = result == ResultCode::Success ? new_queue : old_queue;
        // A failed save may still have reached the disk (a failed sync), but whole.
        const QueueRecord& other = result == ResultCode::Success ? old_queue : new_queue;
        const QueueRecord& match = std::string(stored.Name) == expected.Name ? expected : other;
        if (result == ResultCode::Success) {
          EXPECT_STREQ(stored.Name, "new");
        }
        for (const char* text : {stored.Name, stored.Transformations, stored.Destinations, stored.NameValuePairs})
          EXPECT_STREQ(text, match.Name);
        for (uint32_t number : {stored.CopyCount, stored.DestinationType, stored.PrintOptions, stored.Schedule,
                                stored.IsDynamic, stored.Protocol})
          EXPECT_EQ(number, match.CopyCount);
      });
}

// A new object's key comes with its values: a failed save leaves no empty key behind, which
// would load as an object of its own.
TEST_F(SaveFaultsTest, NewQueueIsWholeOrAbsent) {
  const QueueRecord new_queue = queue_of("new", 2);
  at_every_operation([&] { qsaModQueue(new_queue.Id, nullptr, ModOperation::Delete); },
                     [&] { return qsaModQueue(0, &new_queue, ModOperation::Add); },
                     [&](ResultCode result, bool) {
                       Enumeration e = enumerate(qsaEnumQueues);
                       // Nothing to enumerate, or not even the Queues key yet.
                       const uint32_t count = e.first == ResultCode::MoreData ? e.count : 0;
                       if (result == ResultCode::Success) {
                         ASSERT_EQ(count, 1u);
                       }
                       if (count == 0) return;
                       ASSERT_EQ(count, 1u);
                       EXPECT_STREQ(e.record<QueueRecord>(0).Name, "new");
                       EXPECT_STREQ(e.record<QueueRecord>(0).NameValuePairs, "new");
                     });
}

TEST_F(SaveFaultsTest, StatusEntryAndStateAreRecordedTogether) {
  constexpr uint32_t kJob = 0x10000001;
  reg::RegKey job = user_key("Jobs\\10000001");
  at_every_operation(
      [&] {
        for (const char* history : {"Status", "StatusAmp"}) job.delete_value(history);  // none at first
        ASSERT_EQ(job.set_dword("CompletionStatus", 5), reg::Status::Ok);
        ASSERT_EQ(job.set_dword("HostID", 0), reg::Status::Ok);
      },
      [&] {
        return qsaSetJobStatus(kJob, 0x77, StatusCategory::Progress, static_cast<uint32_t>(ProgressCode::Succeeded),
                               "printed");
      },
      [&](ResultCode result, bool) {
        uint32_t needed = 0, count = 0;
        qsaGetJobStatus(kJob, nullptr, 0, &needed, &count);
        uint32_t state = 0, host = 0;
        ASSERT_EQ(job.get_dword("CompletionStatus", state), reg::Status::Ok);
        ASSERT_EQ(job.get_dword("HostID", host), reg::Status::Ok);
        const bool recorded = needed != 0;
        // An entry that was not written is never reported as stored (a failed sync may still
        // have written it, and then reports the failure).
        if (!recorded) {
          EXPECT_EQ(result, ResultCode::Failure);
        }
        if (result == ResultCode::Success) {
          EXPECT_TRUE(recorded);
        }
        EXPECT_EQ(state, recorded ? 3u : 5u);
        EXPECT_EQ(host, recorded ? 0x77u : 0u);
      });
}

// Entries of two jobs made together are stored all or none, and Success means all.
TEST_F(SaveFaultsTest, EntriesMadeTogetherAreStoredAllOrNone) {
  static constexpr uint32_t kJobs[] = {0x10000001, 0x10000002};
  const auto job_key = [](uint32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "Jobs\\%08X", static_cast<unsigned>(id));
    return user_key(name);
  };
  const auto entries_of = [](uint32_t id) {
    uint32_t needed = 0, count = 0;
    std::vector<std::byte> buffer(4096);
    qsaGetJobStatus(id, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed, &count);
    return count;
  };
  at_every_operation(
      [&] {
        for (uint32_t id : kJobs) {
          reg::RegKey job = job_key(id);
          for (const char* history : {"Status", "StatusAmp"}) job.delete_value(history);
          ASSERT_EQ(job.set_dword("CompletionStatus", 5), reg::Status::Ok);
        }
      },
      [&] {
        return qsaSetJobStatusesTogether(
            [](void*) {
              for (uint32_t id : kJobs) qsaSetJobStatus(id, 0, StatusCategory::Information, 1005, "first");
              for (uint32_t id : kJobs)
                qsaSetJobStatus(id, 0x77, StatusCategory::Progress, static_cast<uint32_t>(ProgressCode::Succeeded),
                                "printed");
            },
            nullptr);
      },
      [&](ResultCode result, bool) {
        const uint32_t first = entries_of(kJobs[0]);
        EXPECT_TRUE(first == 0 || first == 2) << first;
        EXPECT_EQ(entries_of(kJobs[1]), first);
        for (uint32_t id : kJobs) {
          uint32_t state = 0;
          ASSERT_EQ(job_key(id).get_dword("CompletionStatus", state), reg::Status::Ok);
          EXPECT_EQ(state, first != 0 ? 3u : 5u);
        }
        if (first == 0) {
          EXPECT_EQ(result, ResultCode::Failure);
        }
      });
}

}  // namespace
}  // namespace spoolcore::testing
