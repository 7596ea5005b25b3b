// The machine hive under users who may only read it: none of them can take a lock that holds
// up the owner's writes, and they read the owner's latest change from its copy all the same.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry/tests/child_process.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
using platform::testing::ensure_test_account;
using platform::testing::run_as_test_user;
using testing::run_program;

constexpr const char* kFiles[] = {"machine.hive", "machine.hive-wal", "machine.hive-shm", "machine.hive-copy"};
constexpr const char* kProductKey = "HKLM\\Software\\Corvane\\Pellanor";

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class MachineHiveReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty()) << "no state root could be made";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the owner and two other users";
    other_ = ensure_test_account("pellanor-t36a");
    reader_ = ensure_test_account("pellanor-t36b");
    ASSERT_TRUE(other_ && reader_);
    fs::permissions(root_, fs::perms(0755));
    fs::copy_file(PELLANOR_REG_TOOL, tool_);
    fs::create_directory(signals_);
    ASSERT_EQ(::chown(signals_.c_str(), other_->uid, other_->gid), 0);
  }

  testing::Finished set_target_dir(const std::string& folder) {
    return run_program(tool_, {"set", kProductKey, "TargetDir", "REG_SZ", folder});
  }

  // A process of the other user that opens every file of the machine hive it can and holds a
  // read lock on all of it (the write-lock byte of the shared memory among them), until the
  // test ends; it names the files it locked in signals_/held.
  pid_t hold_read_locks() {
    const pid_t child = ::fork();
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::_exit(run_as_test_user(*other_, [&] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::string locked;
        for (const char* name : kFiles) {
          const int fd = ::open((root_ / name).c_str(), O_RDONLY | O_CLOEXEC);
          struct flock all {};
          all.l_type = F_RDLCK;
          all.l_whence = SEEK_SET;
          if (fd >= 0 && ::fcntl(fd, F_SETLK, &all) == 0) locked += std::string(name) + "\n";
        }
        std::ofstream(signals_ / "held.new") << locked;
        fs::rename(signals_ / "held.new", signals_ / "held");
        for (;;) ::pause();
        return 0;
      }));
    }
    for (int waited = 0; waited < 10000 && !fs::exists(signals_ / "held"); waited += 10) ::usleep(10000);
    return child;
  }

  ::platform::testing::StagingFolder staging_{"machine-hive"};
  ::platform::testing::ScopedStateRoot state_{"registry", staging_.path()};
  fs::path root_ = state_.path();
  fs::path tool_ = staging_.path() / "pellanor-reg";
  fs::path signals_ = staging_.path() / "signals";
  std::optional<identity::Account> other_, reader_;
};

TEST_F(MachineHiveReadersTest, NoReaderHoldsUpTheOwnersWritesAndReadersSeeThem) {
  ASSERT_EQ(set_target_dir("/opt/one").exit_code, 0);
  // Files that an earlier version left open to all are closed again by the owner's next open.
  for (const char* name : {"machine.hive", "machine.hive-wal", "machine.hive-shm"})
    ::chmod((root_ / name).c_str(), 0644);
  ASSERT_EQ(set_target_dir("/opt/two").exit_code, 0);
  for (const char* name : {"machine.hive", "machine.hive-wal", "machine.hive-shm"})
    EXPECT_EQ(mode_of(root_ / name), 0600u) << name;
  EXPECT_EQ(mode_of(root_ / "machine.hive-copy"), 0644u);

  const pid_t locker = hold_read_locks();
  ASSERT_TRUE(fs::exists(signals_ / "held")) << "the other user's process did not start";
  std::stringstream held;
  held << std::ifstream(signals_ / "held").rdbuf();
  EXPECT_EQ(held.str(), "machine.hive-copy\n") << "the other user could lock what the owner writes";

  const auto written = set_target_dir("/opt/three");
  EXPECT_EQ(written.exit_code, 0) << written.err;
  const auto read = run_program(tool_, {"query", kProductKey, "TargetDir"}, reader_->uid);
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_NE(read.out.find("/opt/three"), std::string::npos) << read.out;
  const auto refused = run_program(tool_, {"set", kProductKey, "TargetDir", "REG_SZ", "/home/x"}, reader_->uid);
  EXPECT_NE(refused.exit_code, 0);
  ::kill(locker, SIGKILL);
  ::waitpid(locker, nullptr, 0);
  EXPECT_NE(run_program(tool_, {"query", kProductKey, "TargetDir"}).out.find("/opt/three"), std::string::npos);
}

// A change whose copy cannot be written (here a folder stands where the new copy goes) is kept,
// and the owner is told so with a warning and exit code 2. A reader has only the older copy
// while the hive is the owner's alone; one that may read the hive's files reads the newer hive.
TEST_F(MachineHiveReadersTest, ACopyThatCannotBeWrittenIsReportedAndANewerHiveIsPreferred) {
  ASSERT_EQ(set_target_dir("/opt/one").exit_code, 0);
  fs::create_directory(root_ / "machine.hive-copy.new");
  const auto written = set_target_dir("/opt/two");
  EXPECT_EQ(written.exit_code, 2) << written.err;
  EXPECT_NE(written.err.find("warning: the copy of the machine hive that other users read, " + root_.string() +
                             "/machine.hive-copy (cannot create"),
            std::string::npos)
      << written.err;
  auto read = [&] { return run_program(tool_, {"query", kProductKey, "TargetDir"}, reader_->uid).out; };
  EXPECT_NE(read().find("/opt/one"), std::string::npos) << "the copy is all the reader has";
  const auto by_owner = run_program(tool_, {"query", kProductKey, "TargetDir"});
  EXPECT_EQ(by_owner.exit_code, 0) << by_owner.err;
  EXPECT_NE(by_owner.err.find("warning"), std::string::npos) << "a query changes nothing, but the copy is still old";

  for (const char* name : {"machine.hive", "machine.hive-wal", "machine.hive-shm"})
    ::chmod((root_ / name).c_str(), 0644);
  EXPECT_NE(read().find("/opt/two"), std::string::npos) << "a reader who may read the hive takes its newer state";

  fs::remove(root_ / "machine.hive-copy.new");
  const auto mended = run_program(tool_, {"query", kProductKey, "TargetDir"});
  EXPECT_EQ(mended.exit_code, 0);
  EXPECT_EQ(mended.err, "");
  EXPECT_EQ(mode_of(root_ / "machine.hive"), 0600u);
  EXPECT_NE(read().find("/opt/two"), std::string::npos) << "from the copy the owner wrote";
}

// In a state root of another user, a hive that root made there is read through its copy by
// that user as well: the hive itself is root's alone.
TEST_F(MachineHiveReadersTest, TheStateRootsOwnerReadsAHiveRootMadeThroughItsCopy) {
  ASSERT_EQ(::chown(root_.c_str(), reader_->uid, reader_->gid), 0);
  ASSERT_EQ(set_target_dir("/opt/one").exit_code, 0);
  const auto read = run_program(tool_, {"query", kProductKey, "TargetDir"}, reader_->uid);
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_NE(read.out.find("/opt/one"), std::string::npos) << read.out;
}

// A lock that only the owner's own processes can take, held by one that hangs, ends a write
// with the lock named: the hive is not damaged.
TEST_F(MachineHiveReadersTest, ALockHeldByAnotherOfTheOwnersProcessesIsReportedAsOne) {
  ASSERT_EQ(set_target_dir("/opt/one").exit_code, 0);
  const int shm = ::open((root_ / "machine.hive-shm").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(shm, 0);
  struct flock write_byte {};
  write_byte.l_type = F_RDLCK;  // SQLite's write lock is byte 120 of the shared memory
  write_byte.l_whence = SEEK_SET;
  write_byte.l_start = 120;
  write_byte.l_len = 1;
  ASSERT_EQ(::fcntl(shm, F_OFD_SETLK, &write_byte), 0);
  const auto refused = set_target_dir("/opt/two");
  ::close(shm);
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE(refused.err.find("locked by another process"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("damaged"), std::string::npos) << refused.err;
  EXPECT_EQ(set_target_dir("/opt/two").exit_code, 0);
}

}  // namespace
}  // namespace platform::registry
