// Deleting finished jobs with their spool copies; what a lookup finds among job keys; the SLP
// destination of a job.

#include "spoolcore/tests/job_fixture.h"

namespace spoolcore::testing {
namespace {

constexpr uint32_t kJob = 0x6A000001;
constexpr uint32_t kQueue = 0x51;

class JobDeleteTest : public JobTest {
 protected:
  fs::path spool_copy(const std::string& name) {
    const fs::path file = spool_ / name;
    std::ofstream(file) << "data";
    return file;
  }
};

TEST_F(JobDeleteTest, OnlyFinishedJobsAreDeleted) {
  struct Case {
    uint32_t status;
    ResultCode result;
    // clang-format off
  } cases[] = {
      {0x1003, ResultCode::Success},  // printed with warnings
      {0x0004, ResultCode::Success},
      {0x0006, ResultCode::Success},
      {0x1000, ResultCode::JobNotFinished},  // started with warnings
      {0x0005, ResultCode::JobNotFinished},
      {0x0002, ResultCode::JobNotFinished},
  };
  // clang-format on
  for (const auto& c : cases) {
    const fs::path copy = spool_copy("KQPabc123");
    put_job(kJob, kQueue, c.status, copy.string());
    EXPECT_EQ(qsaDeleteJob(kJob), c.result) << c.status;
    const bool deleted = c.result == ResultCode::Success;
    EXPECT_EQ(user_key_exists("Jobs\\" + hex8(kJob)), !deleted) << c.status;
    EXPECT_EQ(fs::exists(copy), !deleted) << c.status;
    fs::remove(copy);
  }
  EXPECT_EQ(qsaDeleteJob(0x6A0000FF), ResultCode::UnknownObject);
}

TEST_F(JobDeleteTest, OnlyFilesInTheSpoolFolderGoWithTheirJob) {
  const fs::path precious = root_ / "precious.txt";
  std::ofstream(precious) << "keep me";
  fs::create_directory(spool_ / "sub");
  const fs::path below = spool_ / "sub" / "KQPbelow";
  std::ofstream(below) << "keep me";
  const fs::path link = spool_ / "KQPlink";
  fs::create_symlink(precious, link);
  const std::string sneaky = (spool_ / ".." / ".." / "precious.txt").string();
  for (const std::string& temp_file :
       {precious.string(), below.string(), link.string(), sneaky, std::string("precious.txt"), std::string()}) {
    put_job(kJob, kQueue, 3, temp_file);
    EXPECT_EQ(qsaDeleteJob(kJob), ResultCode::Success) << temp_file;
    EXPECT_FALSE(user_key_exists("Jobs\\" + hex8(kJob))) << temp_file;
  }
  EXPECT_TRUE(fs::exists(precious));
  EXPECT_TRUE(fs::exists(below));
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(JobDeleteTest, JobWhoseKeyRemainsIsNotDeleted) {
  const fs::path copy = spool_copy("KQPstays");
  put_job(kJob, kQueue, 3, copy.string());
  user_key("Jobs\\" + hex8(kJob) + "\\Extra");  // a key with subkeys cannot be deleted
  EXPECT_EQ(qsaDeleteJob(kJob), ResultCode::Failure);
  EXPECT_TRUE(user_key_exists("Jobs\\" + hex8(kJob)));
  EXPECT_TRUE(fs::exists(copy));
}

TEST_F(JobDeleteTest, LookupFindsWhatAReloadOfAllJobsFinds) {
  // Names that spell the same id: the last one that loads is the job.
  put_job(0x80000001, kQueue, 3);
  EXPECT_EQ(qsaDeleteJob(0x80000001), ResultCode::Success);

  put_job(10, kQueue, 3);  // 0000000A
  user_key("Jobs\\0000000a-old").set_dword("CompletionStatus", 4);
  user_key("Jobs\\A").set_dword("CompletionStatus", 5);  // sorts last
  EXPECT_EQ(qsaDeleteJob(10), ResultCode::JobNotFinished);
  // A job that does not load is invisible: the one before it is found.
  user_key("Jobs\\A").set_dword("UserName", 1);
  EXPECT_EQ(qsaDeleteJob(10), ResultCode::Success);
  EXPECT_FALSE(user_key_exists("Jobs\\0000000a-old"));
  EXPECT_TRUE(user_key_exists("Jobs\\0000000A"));
  EXPECT_EQ(qsaDeleteJob(10), ResultCode::Success);
  EXPECT_EQ(qsaDeleteJob(10), ResultCode::UnknownObject);
  EXPECT_TRUE(user_key_exists("Jobs\\A"));
  EXPECT_TRUE(job_ids().empty());  // nor listed
}

TEST_F(JobDeleteTest, SlpDestinationIsStoredAndReadBack) {
  put_job(kJob, kQueue, 2);
  EXPECT_EQ(qsaSetJobDynamic(kJob, "10.0.0.7 : lp", 1, "(x=1)"), ResultCode::Success);
  EXPECT_EQ(job(kJob)->DynaDest, "10.0.0.7 : lp");
  EXPECT_EQ(job(kJob)->DynaDestAttrs, "(x=1)");
  // Only the low eight bits of the flag count.
  EXPECT_EQ(qsaSetJobDynamic(kJob, "printer2", 0x100, "(y=2)"), ResultCode::Success);
  EXPECT_EQ(job(kJob)->DynaDest, "printer2");
  EXPECT_EQ(job(kJob)->DynaDestAttrs, "(x=1)");
  EXPECT_EQ(job(kJob)->CompletionStatus, 2u);  // the other values stay

  char buffer[16];
  std::memset(buffer, 'Q', sizeof buffer);
  EXPECT_EQ(qsaGetJobDynamic(kJob, buffer, 8), 0u);  // no room for the NUL
  EXPECT_EQ(buffer[0], 'Q');
  EXPECT_EQ(qsaGetJobDynamic(kJob, buffer, 9), 8u);
  EXPECT_STREQ(buffer, "printer2");
  EXPECT_EQ(qsaGetJobDynamic(kJob, nullptr, 9), 0u);
  EXPECT_EQ(qsaGetJobDynamic(0x12345, buffer, 16), 0u);
  EXPECT_EQ(qsaSetJobDynamic(0x12345, "x", 1, "y"), ResultCode::Success);
  EXPECT_FALSE(user_key_exists("Jobs\\00012345"));
}

}  // namespace
}  // namespace spoolcore::testing
