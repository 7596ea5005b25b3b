// Submitting files as jobs: the job's values, its private spool copy, the job-added
// announcement and the task manager; and what a submission that cannot be made leaves behind.

#include <algorithm>
#include <set>

#include <sys/stat.h>

#include "platform/identity/credentials.h"
#include "platform/identity/names.h"
#include "platform/identity/sid.h"
#include "spoolcore/private/job_submission.h"
#include "spoolcore/tests/job_fixture.h"

namespace spoolcore::testing {
namespace {

using JobCreationTest = ClockedJobTest;

TEST_F(JobCreationTest, SubmissionMakesAJobWithAPrivateSpoolCopy) {
  user_key("").set_string("HostName", "ws-17");
  const std::string content = std::string("%!PS-Adobe\n") + std::string(100000, 'p');
  const fs::path file = document("report.ps", content);

  ASSERT_EQ(qsaAddJobEx(file.c_str(), kQueue, "Quarterly report"), ResultCode::Success);
  fs::remove(file);  // the submitter may remove its file at once

  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  const Job& j = all[0];
  EXPECT_EQ(j.Name, "Quarterly report");
  EXPECT_EQ(j.SubmitTime, kNow);
  EXPECT_EQ(j.PrintTime, kNow);
  EXPECT_EQ(j.CompleteTime, 0u);
  EXPECT_EQ(j.CompletionStatus, 5u);
  EXPECT_EQ(j.QueueID, kQueue);
  EXPECT_EQ(j.HostID, 0u);
  EXPECT_EQ(j.UserName, platform::identity::user_name(platform::identity::effective_uid()).value_or("<DEFAULT>"));
  EXPECT_EQ(j.HostName, "ws-17");
  EXPECT_EQ(j.FilePath, file.string());
  EXPECT_EQ(j.CFFile, "");
  EXPECT_EQ(j.DynaDest, "");
  EXPECT_EQ(j.DynaDestAttrs, "");
  EXPECT_GE(j.Id, kNow);  // new ids start at the current time

  const fs::path copy = temp_file_of(j.Id);
  EXPECT_EQ(copy.parent_path(), spool_);
  EXPECT_TRUE(copy.filename().string().starts_with("KQP"));
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, platform::identity::effective_uid());

  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_ADDED, kQueue}}));
  // Nothing ran: the submission started the task manager.
  EXPECT_TRUE(wait_until_ready());
}

TEST_F(JobCreationTest, SecondSubmissionWakesTheRunningTaskManager) {
  const fs::path file = document("a.txt", "a");
  ASSERT_EQ(qsaAddJobEx(file.c_str(), kQueue, "a"), ResultCode::Success);
  ASSERT_TRUE(wait_until_ready());
  ASSERT_EQ(qsaAddJob(file.c_str(), kQueue), ResultCode::Success);
  EXPECT_TRUE(eventually([&] { return lines_of("events.log").size() == 1; }));
  settle();
  EXPECT_EQ(starts().size(), 1u);
  // qsaAddJob names the document with the empty text, stored as the key's default value.
  auto ids = job_ids();
  ASSERT_EQ(ids.size(), 2u);
  std::vector<std::string> names{job(ids[0])->Name, job(ids[1])->Name};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"", "a"}));
}

TEST_F(JobCreationTest, SubmissionThatCannotBeMadeLeavesNothing) {
  const fs::path folder = root_ / "folder";
  fs::create_directory(folder);
  const fs::path file = document("a.txt", "a");
  struct Case {
    const char* name;
    const char* path;
    uint32_t queue;
  } cases[] = {
      {"unknown queue", file.c_str(), 0x999},
      {"missing file", "/nonexistent/file.ps", kQueue},
      {"a folder", folder.c_str(), kQueue},
      {"no path", nullptr, kQueue},
      {"empty path", "", kQueue},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qsaAddJobEx(c.path, c.queue, "doc"), ResultCode::Failure) << c.name;
    EXPECT_TRUE(job_ids().empty()) << c.name;
    EXPECT_TRUE(spool_files().empty()) << c.name;
    // The management program refreshes the queue all the same.
    EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_ADDED, c.queue}})) << c.name;
  }
  settle();
  EXPECT_TRUE(starts().empty());  // nobody to wake
}

// Files submitted together: each becomes a job as it would alone, in more than one group of
// shared writes, their ids rising in the order of the files and above the last job of an
// earlier call; the files that cannot be copied fail alone and leave nothing; the management
// program is told once and the task manager started once.
TEST_F(JobCreationTest, FilesSubmittedTogetherBecomeJobsInTheirOrder) {
  const fs::path folder = root_ / "folder";
  fs::create_directory(folder);
  constexpr uint32_t kFiles = 150;
  const std::set<uint32_t> failing = {0, 70, kFiles - 1};
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(1000 + i);
    paths.push_back(failing.contains(i) ? (root_ / "missing" / name).string() : document(name, name).string());
  }
  paths[70] = folder.string();  // not a file
  std::vector<QsaNewJob> files;
  for (const std::string& path : paths) files.push_back({path.c_str(), path.c_str(), 0, ResultCode::Success});

  EXPECT_EQ(qsaAddJobsTogether(kQueue, files.data(), kFiles, 0), ResultCode::Failure);

  std::vector<uint32_t> made;
  for (uint32_t i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(files[i].result, failing.contains(i) ? ResultCode::Failure : ResultCode::Success);
    EXPECT_EQ(files[i].job_id != 0, !failing.contains(i));
    if (files[i].job_id == 0) continue;
    made.push_back(files[i].job_id);
    const auto stored = job(files[i].job_id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->FilePath, paths[i]);
    EXPECT_EQ(stored->Name, paths[i]);
    EXPECT_EQ(stored->CompletionStatus, 5u);
    std::ifstream in(temp_file_of(files[i].job_id), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fs::path(paths[i]).filename().string());
  }
  EXPECT_TRUE(std::is_sorted(made.begin(), made.end()));
  EXPECT_EQ(job_ids(), made);                    // fetched in the order of the files
  EXPECT_EQ(spool_files().size(), made.size());  // no copy without its job
  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_ADDED, kQueue}}));
  EXPECT_TRUE(wait_until_ready());
  settle();
  EXPECT_EQ(starts().size(), 1u);

  // A later call goes on above the last job, and all made is Success.
  QsaNewJob later{paths[1].c_str(), "later", 0, ResultCode::Failure};
  EXPECT_EQ(qsaAddJobsTogether(kQueue, &later, 1, made.back()), ResultCode::Success);
  EXPECT_GT(later.job_id, made.back());
  EXPECT_EQ(later.result, ResultCode::Success);
}

TEST_F(JobCreationTest, FilesSubmittedTogetherToAQueueThatIsGoneLeaveNothing) {
  const fs::path file = document("a.txt", "a");
  QsaNewJob files[] = {{file.c_str(), "a", 7, ResultCode::Success}, {file.c_str(), "b", 7, ResultCode::Success}};
  EXPECT_EQ(qsaAddJobsTogether(0x999, files, 2, 0), ResultCode::Failure);
  for (const QsaNewJob& f : files) {
    EXPECT_EQ(f.job_id, 0u);
    EXPECT_EQ(f.result, ResultCode::Failure);
  }
  EXPECT_TRUE(job_ids().empty());
  EXPECT_TRUE(spool_files().empty());
  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_ADDED, 0x999}}));
  settle();
  EXPECT_TRUE(starts().empty());
}

TEST_F(JobCreationTest, MissingSpoolFolderGivesNoJob) {
  fs::remove(spool_);
  const fs::path file = document("a.txt", "a");
  EXPECT_EQ(qsaAddJobEx(file.c_str(), kQueue, "doc"), ResultCode::Failure);
  EXPECT_TRUE(job_ids().empty());
}

TEST_F(JobCreationTest, ASubmissionKeepsItsCopiesAndAFailedOneSaysWhatIsWrongAndWhatMendsIt) {
  const fs::path file = document("a.txt", "a");
  ASSERT_EQ(qsaAddJobCopies(file.c_str(), kQueue, "doc", 3, nullptr, 0), ResultCode::Success);
  uint32_t copies = 0;
  user_key("Jobs\\" + hex8(job_ids().at(0))).get_dword("Copies", copies);
  EXPECT_EQ(copies, 3u);

  char reason[1024];
  ASSERT_EQ(qsaAddJobCopies(file.c_str(), 0x999, "doc", 1, reason, sizeof reason), ResultCode::Failure);
  EXPECT_NE(std::string(reason).find("queue that no longer exists (00000999): map the printer"), std::string::npos)
      << reason;
  fs::remove_all(spool_);
  ASSERT_EQ(qsaAddJobCopies(file.c_str(), kQueue, "doc", 1, reason, sizeof reason), ResultCode::Failure);
  EXPECT_EQ(std::string(reason), "The spool folder " + spool_.string() +
                                     " does not exist: the administrator makes it (owner root, mode 1733) or installs "
                                     "Pellanor again.");
  // Cut to the caller's buffer.
  char small[8];
  ASSERT_EQ(qsaAddJobCopies(file.c_str(), kQueue, "doc", 1, small, sizeof small), ResultCode::Failure);
  EXPECT_EQ(std::string(small), "The spo");
  EXPECT_EQ(job_ids().size(), 1u);
}

TEST_F(JobCreationTest, SpoolPathChoosesTheSpoolFolder) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  user_key("").set_string("SpoolPath", elsewhere.string());
  // SpoolPath is read when the library starts.
  qsaDeInitialize();
  ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  const fs::path file = document("a.txt", "a");
  ASSERT_EQ(qsaAddJobEx(file.c_str(), kQueue, "doc"), ResultCode::Success);
  EXPECT_EQ(fs::path(temp_file_of(job_ids().at(0))).parent_path(), elsewhere);
  EXPECT_TRUE(wait_until_ready());
}

TEST_F(JobCreationTest, JobWithAnErrorIsFailedAtOnceAndNotAnnouncedAsNew) {
  const fs::path file = document("a.txt", "a");
  EXPECT_EQ(qsaAddJobErr(file.c_str(), kQueue, "doc", "Printer not mapped"), ResultCode::Success);
  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].CompletionStatus, 4u);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_STATUS, all[0].Id}}));

  std::vector<std::byte> buffer(256);
  uint32_t needed = 0, count = 0;
  ASSERT_EQ(qsaGetJobStatus(all[0].Id, buffer.data(), 256, &needed, &count), ResultCode::Success);
  ASSERT_EQ(count, 1u);
  const auto* entry = reinterpret_cast<const JobStatusEntry*>(buffer.data());
  EXPECT_EQ(entry->Category, 0u);
  EXPECT_EQ(entry->Code, 4u);
  EXPECT_STREQ(entry->Text, "Printer not mapped");

  // Without a job the status call names job 0: nothing stored, the announcement still goes.
  EXPECT_EQ(qsaAddJobErr(file.c_str(), 0x999, "doc", "text"), ResultCode::Success);
  EXPECT_EQ(job_ids().size(), 1u);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_STATUS, 0}}));
  settle();
  EXPECT_TRUE(starts().empty());
}

TEST_F(JobCreationTest, CopyForAnotherUserBelongsToThatUser) {
  const auto nobody = nobody_uid();
  if (!is_root() || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  const std::string sid = platform::identity::sid_of_uid(*nobody);
  reg::RegKey key;
  ASSERT_EQ(reg::create_key(reg::RootKey::Users, sid + "\\" + product("Queues\\" + hex8(kQueue)), key),
            reg::Status::Ok);
  ASSERT_EQ(qsaSetUserSid(sid.c_str()), 1);
  const fs::path file = document("a.txt", "private");
  ASSERT_EQ(qsaAddJobEx(file.c_str(), kQueue, "doc"), ResultCode::Success);
  auto all = jobs();  // of nobody's hive
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].UserName, "nobody");
  ASSERT_EQ(
      reg::open_key(reg::RootKey::Users, sid + "\\" + product("Jobs\\" + hex8(all[0].Id)), reg::Access::Read, key),
      reg::Status::Ok);
  std::string copy;
  key.get_string("TempFile", copy);
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, *nobody);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // The task manager was started for that user.
  auto started = wait_until_ready();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->uid, *nobody);
  qsaSetUserSid(nullptr);
  EXPECT_TRUE(job_ids().empty());  // this user's own hive has none
}

}  // namespace
}  // namespace spoolcore::testing
