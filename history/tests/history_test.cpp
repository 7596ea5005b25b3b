// pellanor-history as a user runs it: the job named as pellanor-reg and the status window show
// its id, each entry with its time, and exit code 1 for a job the user does not have.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "spoolcore/spoolcore.h"
#include "testing/hive_faults.h"
#include "testing/state_root.h"

namespace {

constexpr std::uint32_t kJob = 0x6B20A135;
constexpr std::uint32_t kDecimalJob = 4711;

struct Outcome {
  int code = -1;
  std::string output;
};

Outcome run_command(const std::string& command_line) {
  Outcome result;
  const std::string command = command_line + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
  return result;
}

Outcome history(const std::string& argument, const std::string& environment = "") {
  return run_command(environment + std::string(HISTORY_PROGRAM) + " '" + argument + "'");
}

// The job's key as the library stores it, written by pellanor-reg as a user's script would.
void put_jobs(const std::filesystem::path& folder) {
  std::string script = "REGEDIT4\n";
  for (std::uint32_t id : {kJob, kDecimalJob}) {
    char name[9];
    std::snprintf(name, sizeof name, "%.8X", id);
    script += std::string("\n[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Jobs\\") + name + "]\n" +
              "@=\"letter\"\n\"CompletionStatus\"=dword:00000000\n\"QueueID\"=dword:00000000\n"
              "\"SubmitTime\"=dword:6a27c280\n\"CompleteTime\"=dword:00000000\n\"PrintTime\"=dword:6a27c280\n"
              "\"UserName\"=\"user\"\n\"HostName\"=\"host\"\n\"TempFile\"=\"\"\n\"CFFile\"=\"\"\n";
  }
  const std::filesystem::path file = folder / "jobs.reg";
  std::ofstream(file) << script;
  const Outcome imported = run_command(std::string(REG_PROGRAM) + " import '" + file.string() + "'");
  ASSERT_EQ(imported.code, 0) << imported.output;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    put_jobs(root_.path());
    if (HasFatalFailure()) return;
    ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
    for (std::uint32_t job : {kJob, kDecimalJob})
      ASSERT_EQ(qsaSetJobStatus(job, 0, StatusCategory::Progress, QSA_PROGRESS_FAILED, nullptr), ResultCode::Success);
  }
  void TearDown() override { qsaDeInitialize(); }

  platform::testing::ScopedStateRoot root_{"history"};
};

TEST_F(HistoryTest, TheJobIsNamedAsTheOtherProgramsShowItAndEachLineHasItsTime) {
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Progress +\d+  Failed\n)");
  for (const char* name : {"6B20A135", "6b20a135", "0x6B20A135"}) {
    const Outcome run = history(name);
    EXPECT_EQ(run.code, 0) << name << ": " << run.output;
    EXPECT_TRUE(std::regex_match(run.output, line)) << name << ": " << run.output;
  }
  // Scripts that wrote the id in decimal still find their job.
  const Outcome decimal = history(std::to_string(kDecimalJob));
  EXPECT_EQ(decimal.code, 0) << decimal.output;
  EXPECT_TRUE(std::regex_match(decimal.output, line)) << decimal.output;
}

TEST_F(HistoryTest, AJobTheUserDoesNotHaveOrNoIdIsAnErrorWithItsReason) {
  for (const char* name : {"6B20A136", "0x4711", "letter", "", "1234567890", "99999999999", "0x"}) {
    const Outcome run = history(name);
    EXPECT_EQ(run.code, 1) << name << ": " << run.output;
    EXPECT_NE(run.output.find("pellanor-history: you have no job"), std::string::npos) << name << ": " << run.output;
  }
}

// A hive that another of the user's processes holds, or that is damaged, is named as the cause
// (as pellanor-reg names it), not taken for a job the user does not have.
TEST_F(HistoryTest, AHeldOrDamagedHiveIsNamedAsTheCause) {
  using platform::testing::HeldHiveLock;
  const std::filesystem::path hive =
      root_.path() / "users" / (platform::identity::sid_of_uid(platform::identity::effective_uid()) + ".hive");
  const std::string lead = "pellanor-history: your Pellanor settings cannot be read: ";
  {
    platform::testing::DamagedHive damage(hive);
    const Outcome damaged = history("6B20A135");
    EXPECT_EQ(damaged.code, 1);
    EXPECT_TRUE(damaged.output.starts_with(lead + "the hive file is damaged, unreadable or owned by someone else (" +
                                           hive.string() + ": "))
        << damaged.output;
  }
  HeldHiveLock lock(hive, HeldHiveLock::Holds::Everyone);
  ASSERT_TRUE(lock.held());
  const Outcome held = history("6B20A135");
  EXPECT_EQ(held.code, 1);
  EXPECT_EQ(held.output, lead + "the hive stayed locked by another process\n");
}

// A server's refusal is shown as text in every locale: no byte of it is a control to the terminal.
TEST_F(HistoryTest, NoByteOfAStoredTextIsAControlToTheTerminal) {
  // U+065B (D9 9B) carries the 8-bit CSI; C2 9B is the C1 CSI itself; then an ordinary letter.
  const char* refusal =
      "\xd9\x9b"
      "2J \xc2\x9b"
      "31m \xc3\xa9";
  ASSERT_EQ(qsaSetJobStatus(kJob, 0, StatusCategory::Warning, 0, refusal), ResultCode::Success);
  const Outcome ascii = history("6B20A135", "LC_ALL=C ");
  ASSERT_EQ(ascii.code, 0) << ascii.output;
  EXPECT_NE(ascii.output.find("?2J  31m ?\n"), std::string::npos) << ascii.output;
  EXPECT_TRUE(std::none_of(ascii.output.begin(), ascii.output.end(), [](char c) { return c & 0x80; })) << ascii.output;
  const Outcome utf8 = history("6B20A135", "LC_ALL=C.UTF-8 ");
  ASSERT_EQ(utf8.code, 0) << utf8.output;
  EXPECT_NE(utf8.output.find("\xd9\x9b"
                             "2J  31m \xc3\xa9\n"),
            std::string::npos)
      << utf8.output;
}

}  // namespace
