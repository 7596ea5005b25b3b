// Files submitted together on a failing disk: at an I/O error, a full disk or a failed sync in
// each hive operation in turn, every file is either a job with its own spool copy, reported
// as made, or reported as not made and leaves neither job nor copy; and the jobs that stand
// keep the order of the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "spoolcore/private/job_submission.h"
#include "spoolcore/tests/job_fixture.h"
#include "testing/faulty_disk.h"

namespace spoolcore::testing {
namespace {

using platform::testing::DiskFault;
using platform::testing::faulty_disk;

constexpr int kMostOperations = 600;
constexpr int kFiles = 5;

class JobBatchFaultsTest : public ClockedJobTest {
 protected:
  void SetUp() override {
    faulty_disk();  // before the hives of this test open
    ClockedJobTest::SetUp();
  }

  void start_afresh() {
    reg::delete_key_tree(reg::RootKey::CurrentUser, product("Jobs"));
    for (const fs::path& file : spool_files()) fs::remove(file);
    seen();
  }

  static std::string content_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(JobBatchFaultsTest, EachFileIsAJobWithItsCopyOrReportedAndLeavesNothing) {
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i)
    paths.push_back(document("f" + std::to_string(i), "content " + std::to_string(i)).string());
  for (DiskFault fault : {DiskFault::IoError, DiskFault::DiskFull, DiskFault::SyncFails}) {
    bool happened = true;
    for (int n = 1; happened; ++n) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at operation " + std::to_string(n));
      ASSERT_LT(n, kMostOperations);
      start_afresh();
      std::vector<QsaNewJob> files;
      for (const std::string& path : paths) files.push_back({path.c_str(), path.c_str(), 0, ResultCode::Failure});
      faulty_disk().arm(fault, n);
      const ResultCode result = qsaAddJobsTogether(kQueue, files.data(), kFiles, 0);
      happened = faulty_disk().disarm();

      if (!happened) {
        EXPECT_EQ(result, ResultCode::Success);
      }
      std::map<std::string, Job> by_file;
      for (const Job& stored : jobs()) {
        EXPECT_TRUE(by_file.emplace(stored.FilePath, stored).second) << "two jobs of " << stored.FilePath;
        // No job without its own spool copy.
        EXPECT_EQ(content_of(temp_file_of(stored.Id)), content_of(stored.FilePath)) << stored.FilePath;
      }
      EXPECT_EQ(spool_files().size(), by_file.size());  // no copy without its job
      std::vector<uint32_t> ids;
      for (int i = 0; i < kFiles; ++i) {
        const auto stored = by_file.find(paths[i]);
        const bool made = files[i].result == ResultCode::Success;
        EXPECT_EQ(stored != by_file.end(), made) << paths[i];
        EXPECT_EQ(files[i].job_id, made ? stored->second.Id : 0u) << paths[i];
        if (made) ids.push_back(files[i].job_id);
      }
      EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    }
  }
}

}  // namespace
}  // namespace spoolcore::testing
