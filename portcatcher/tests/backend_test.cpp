// Documents printed with lp through a private cupsd to a printer on our port.

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include "platform/spooler/port_uri.h"
#include "portcatcher/tests/backend_fixture.h"
#include "testing/hive_faults.h"
#include "testing/system_server_bin.h"

namespace portcatcher::testing {
namespace {

// A stand-in task manager that notes who started it where: its user, and its process group
// and session (its own, when it left those of the backend that CUPS may end).
void install_task_manager(const fs::path& install, const fs::path& note) {
  const fs::path program = install / "jobwarden";
  std::ofstream(program) << "#!/bin/sh\nset -- $(cut -d' ' -f5,6 /proc/$$/stat)\necho \"$(id -u) $$ $1 $2\" > "
                         << note.string() << "\n";
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

TEST_F(BackendTest, APrintedDocumentBecomesAJobOfTheUsersMappedQueue) {
  const fs::path notes = root_ / "notes";
  fs::create_directory(notes);
  ::chmod(notes.c_str(), 0777);
  install_task_manager(install_, notes / "started");
  const std::string data = sample(300000);
  const std::uint32_t id = lp(document("report.pdf", data), "Quarterly Report - Final.doc");
  ASSERT_NE(id, 0u) << last_lp_;
  auto job = settled(id);
  ASSERT_TRUE(job) << cupsd_.log_tail();
  EXPECT_FALSE(job->held) << cupsd_.log_tail();
  auto stored = jobs();
  ASSERT_EQ(stored.size(), 1u) << cupsd_.log_tail();
  EXPECT_EQ(stored[0].name, "Quarterly Report - Final.doc");
  EXPECT_EQ(stored[0].queue, kQueue);
  EXPECT_EQ(stored[0].user_name, user_->user_name);
  EXPECT_EQ(read_file(stored[0].temp_file), data);
  struct stat copy {};
  ASSERT_EQ(::stat(stored[0].temp_file.c_str(), &copy), 0);
  EXPECT_EQ(copy.st_uid, user_->uid);

  // The task manager runs as the user, in a session of its own.
  for (int i = 0; i < 100 && !fs::exists(notes / "started"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream note(notes / "started");
  uid_t uid = 0;
  pid_t pid = 0, group = 0, session = 0;
  ASSERT_TRUE(note >> uid >> pid >> group >> session) << "the task manager was not started";
  EXPECT_EQ(uid, user_->uid);
  EXPECT_EQ(group, pid);
  EXPECT_EQ(session, pid);
}

// The printer wizard binds a printer to our port with its earlier device kept in the URI.
TEST_F(BackendTest, APrinterBoundFromAnotherDevicePrintsThroughThePort) {
  const std::string bound =
      platform::spooler::port_device_uri("pellanor", "Pella", "ipp://printhost:631/printers/hall?x=1");
  auto changed = cupsd_.client({"lpadmin", "-p", "office", "-v", bound});
  ASSERT_EQ(changed.code, 0) << changed.output;
  const std::uint32_t id = lp(document("bound.txt", "through the bound printer"), "Bound");
  ASSERT_NE(id, 0u) << last_lp_;
  auto stored = only_job_of(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(read_file(stored->temp_file), "through the bound printer");
}

// The copies a user asks for are made once: by the filters of a printer with a driver (they
// reach the backend in the data), else, for a raw printer, by the job.
TEST_F(BackendTest, TheCopiesAUserAsksForAreMadeOnce) {
  const std::string text = "three copies\n";
  const fs::path file = document("three.txt", text);
  const std::uint32_t raw = lp(file, "Raw", false, {"-n", "3"});
  ASSERT_NE(raw, 0u) << last_lp_;
  auto stored = only_job_of(raw);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->copies, 3u);
  EXPECT_EQ(read_file(stored->temp_file), text);

  // The scheduler learns its filters when it reads its configuration, as on SIGHUP.
  platform::testing::link_system_programs(cupsd_);
  ASSERT_TRUE(reread_configuration());
  auto driver = cupsd_.client({"lpadmin", "-p", "office", "-m", "drv:///sample.drv/generic.ppd"});
  ASSERT_EQ(driver.code, 0) << driver.output;
  const std::uint32_t filtered = lp(file, "Filtered", false, {"-n", "3"});
  ASSERT_NE(filtered, 0u) << last_lp_;
  auto job = settled(filtered);
  ASSERT_TRUE(job && !job->held) << cupsd_.log_tail();
  const auto all = jobs();
  auto found = std::find_if(all.begin(), all.end(), [](const StoredJob& j) { return j.name == "Filtered"; });
  ASSERT_NE(found, all.end()) << cupsd_.log_tail();
  EXPECT_EQ(found->copies, 1u);
  EXPECT_NE(read_file(found->temp_file).find("numcopies(3)"), std::string::npos);
}

TEST_F(BackendTest, NobodyPrintsInAnotherUsersName) {
  const fs::path file = document("forged.txt", "forged");
  auto printed = cupsd_.client({"lp", "-U", "nobody", "-d", "office", file.string()}, user_);
  EXPECT_NE(printed.code, 0) << printed.output;
  platform::spooler::CupsSpooler spooler;
  std::error_code ec;
  EXPECT_FALSE(spooler.job(1, ec));
}

// The printer's policy keeps the stock limits: another local user can neither take the
// printer (its device would receive everyone's documents) nor touch a user's jobs.
TEST_F(BackendTest, AnotherUserCannotAdministerThePrinterOrTouchAUsersJobs) {
  std::string error;
  auto other = platform::testing::test_account_credentials("pellanor-t25b", error);
  ASSERT_TRUE(other) << error;
  const std::uint32_t number = lp(document("mine.txt", "mine"), "Mine", false, {"-H", "hold"});
  ASSERT_NE(number, 0u) << last_lp_;
  const std::string id = "office-" + std::to_string(number);
  const std::vector<std::vector<std::string>> attempts = {
      {"lpadmin", "-p", "office", "-v", "copyto:/tmp"},
      {"lpadmin", "-p", "office", "-o", "printer-op-policy=default"},
      {"cupsdisable", "office"},
      {"cupsreject", "office"},
      {"cancel", id},
      {"cancel", "-U", user_->user_name, id},
      {"cancel", "-a", "office"},
      {"lp", "-i", id, "-H", "resume"},
      {"lp", "-U", user_->user_name, "-i", id, "-H", "resume"},
  };
  for (const auto& attempt : attempts) {
    auto refused = cupsd_.client(attempt, other);
    EXPECT_NE(refused.code, 0) << attempt[0] << " " << attempt[1] << ": " << refused.output;
  }
  platform::spooler::CupsSpooler spooler;
  std::error_code ec;
  auto job = spooler.job(number, ec);
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->held);
  auto printer = cupsd_.client({"lpstat", "-v", "office"});
  EXPECT_NE(printer.output.find("pellanor:/Pella"), std::string::npos) << printer.output;
  auto enabled = cupsd_.client({"lpstat", "-p", "office"});
  EXPECT_EQ(enabled.output.find("disabled"), std::string::npos) << enabled.output;
  // The owner still may.
  auto cancelled = cupsd_.client({"cancel", id}, user_);
  EXPECT_EQ(cancelled.code, 0) << cancelled.output;
}

TEST_F(BackendTest, AnUnmappedPrinterHoldsTheJobWithTheMonitorsText) {
  map_printer(kPrinter, 0);
  const std::uint32_t id = lp(document("letter.txt", "Dear all"), "Letter");
  ASSERT_NE(id, 0u) << last_lp_;
  auto job = settled(id);
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->held);
  EXPECT_TRUE(jobs().empty());
  EXPECT_TRUE(log_has("Pellanor: This port is not properly mapped")) << cupsd_.log_tail();
}

// A job held for a hive its user could not write prints on its first release once the hive is
// writable again (the scheduler keeps who printed it across the hold).
TEST_F(BackendTest, AJobHeldForAReadOnlyHivePrintsOnItsFirstRelease) {
  const fs::path hive = root_ / "users" / (user_->sid() + ".hive");
  ASSERT_EQ(::chmod(hive.c_str(), 0400), 0);
  const std::uint32_t id = lp(document("held.txt", "held, then printed"), "Held");
  ASSERT_NE(id, 0u) << last_lp_;
  auto job = settled(id);
  ASSERT_TRUE(job && job->held) << cupsd_.log_tail();
  ASSERT_EQ(::chmod(hive.c_str(), 0600), 0);
  cupsd_.client({"cupsenable", "office"});
  auto released = cupsd_.client({"lp", "-i", std::to_string(id), "-H", "resume"}, user_);
  ASSERT_EQ(released.code, 0) << released.output;
  auto stored = only_job_of(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(read_file(stored->temp_file), "held, then printed");
}

TEST_F(BackendTest, ADocumentOfRootWithoutADesktopUserIsHeld) {
  const std::uint32_t id = lp(document("root.txt", "from root"), "Root's", /*as_root=*/true);
  ASSERT_NE(id, 0u) << last_lp_;
  auto job = settled(id);
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->held);
  EXPECT_TRUE(jobs().empty());
  EXPECT_TRUE(log_has("nobody is logged in at the desktop")) << cupsd_.log_tail();
}

// What stops a document (an installation that cannot be trusted, a mapping to a deleted queue,
// no spool folder) holds the job with an ERROR line that names the cause and its remedy.
TEST_F(BackendTest, WhatStopsADocumentHoldsTheJobWithItsCause) {
  struct Fault {
    const char* what;
    std::function<void()> make;
    std::function<void()> undo;
    std::string line;
  };
  const fs::path monitor = install_ / "libportcatcher.so";
  const fs::path hive = root_ / "users" / (user_->sid() + ".hive");
  ASSERT_TRUE(fs::exists(hive));
  std::optional<platform::testing::HeldHiveLock> held;
  std::optional<platform::testing::DamagedHive> damaged;
  const std::vector<Fault> faults = {
      {"no TargetDir", [] { machine_key().delete_value("TargetDir"); },
       [&] { machine_key().set_string("TargetDir", install_.string()); }, "TargetDir"},
      {"a monitor others may write", [&] { ::chmod(monitor.c_str(), 0666); }, [&] { ::chmod(monitor.c_str(), 0755); },
       "is refused"},
      {"a monitor of another owner", [&] { ::chown(monitor.c_str(), user_->uid, user_->gid); },
       [&] { ::chown(monitor.c_str(), 0, 0); }, "is refused"},
      {"a folder above it others may write", [&] { ::chmod(install_.parent_path().c_str(), 0777); },
       [&] { ::chmod(install_.parent_path().c_str(), 0755); }, "is writable by group or others"},
      {"no monitor", [&] { fs::rename(monitor, install_ / "moved.so"); },
       [&] { fs::rename(install_ / "moved.so", monitor); }, "is missing"},
      {"a mapping to a deleted queue", [&] { map_printer(kPrinter, 0x0BADBEEF); },
       [&] { map_printer(kPrinter, kQueue); }, "a Pellanor queue that no longer exists (0BADBEEF): map the printer"},
      {"no spool folder", [&] { fs::rename(install_ / "Spool", install_ / "Spool.away"); },
       [&] { fs::rename(install_ / "Spool.away", install_ / "Spool"); },
       "Spool does not exist: the administrator makes it"},
      {"a hive the user cannot write", [&] { ::chmod(hive.c_str(), 0400); }, [&] { ::chmod(hive.c_str(), 0600); },
       "Pellanor settings (registry hive): the hive or its folder is not writable"},
      {"a hive another of the user's processes holds",
       [&] { held.emplace(hive, platform::testing::HeldHiveLock::Holds::Writers); }, [&] { held.reset(); },
       "the hive stayed locked by another process"},
      {"a damaged hive", [&] { damaged.emplace(hive, user_->uid); }, [&] { damaged.reset(); },
       "Your Pellanor settings cannot be read: the hive file is damaged, unreadable or owned by someone else (" +
           hive.string() + ": the hive is damaged or not a hive"},
  };
  const fs::path file = document("fault.txt", "data");
  for (const auto& fault : faults) {
    fault.make();
    const std::uint32_t id = lp(file, fault.what);
    ASSERT_NE(id, 0u) << last_lp_;
    auto job = settled(id);
    ASSERT_TRUE(job) << fault.what;
    EXPECT_TRUE(job->held) << fault.what;
    EXPECT_TRUE(log_has(std::string("[Job ") + std::to_string(id) + "] Pellanor: ")) << fault.what;
    EXPECT_TRUE(log_has(fault.line)) << fault.what << cupsd_.log_tail();
    fault.undo();
    cupsd_.client({"cupsenable", "office"});
  }
  EXPECT_TRUE(jobs().empty());
}

}  // namespace
}  // namespace portcatcher::testing
