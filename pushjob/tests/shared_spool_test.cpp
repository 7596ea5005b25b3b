// Two ordinary users submit with pushjob into the spool folder of an installation whose
// library root started first: each gets a copy of their own, and neither can list, read,
// remove or rename the other's.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/identity/credentials.h"
#include "platform/identity/run_as.h"
#include "platform/identity/sid.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// The leading backslash lets this be appended to a SID under Users. It is cut off with substr(1)
// for LocalMachine.
constexpr const char* kProduct = "\\Software\\Corvane\\Pellanor";

struct Finished {
  int exit_code = -1;
  std::string output;
};

// pushjob from the installation folder, as root or as `user`, in `folder`.
Finished run_pushjob(const fs::path& install, const fs::path& folder, const std::vector<std::string>& args,
                     std::optional<uid_t> user) {
  // Output goes beside the folder, as in the single-user test, so templates do not match it.
  const fs::path output = folder.parent_path() / (folder.filename().string() + ".out");
  // O_CLOEXEC keeps the descriptor from leaking into other children. The spawn options pass it
  // explicitly as stdout and stderr.
  platform::files::UniqueFd out(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  platform::process::SpawnOptions options;
  options.argv = {(install / "pushjob").string()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  std::error_code ec;
  if (user) {
    options.credentials = platform::identity::credentials_of_uid(*user, ec);
    // Failing to spawn returns exit code -1 with no output.
    if (!options.credentials) return {};
    options.environment = options.credentials->environment;
  } else {
    // Root's run inherits only the state-root variable. Users get the environment from their
    // credentials.
    options.environment = {"PELLANOR_ROOT=" + std::string(std::getenv("PELLANOR_ROOT"))};
  }
  // The program was copied beside the library into install, so the loader is pointed there.
  options.environment.push_back("LD_LIBRARY_PATH=" + install.string());
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    options.environment.push_back(std::string("ASAN_OPTIONS=") + asan);
  options.working_dir = folder;
  options.stdout_fd = out.get();
  options.stderr_fd = out.get();
  auto child = platform::process::spawn(options, ec);
  if (!child) return {};
  auto status = child->wait(ec);
  std::ifstream in(output);
  std::ostringstream text;
  text << in.rdbuf();
  return {status && status->exited() ? status->code : -1, text.str()};
}

// The spool copy of the one job in a user's hive.
std::string spool_copy_of(const std::string& sid) {
  reg::RegKey jobs;
  EXPECT_EQ(reg::open_key(reg::RootKey::Users, sid + kProduct + "\\Jobs", reg::Access::Read, jobs), reg::Status::Ok);
  std::string name;
  EXPECT_EQ(jobs.enum_key(0, name), reg::Status::Ok);
  // Exactly one job is expected: index 0 exists and index 1 reports NoMoreItems.
  EXPECT_EQ(jobs.enum_key(1, name), reg::Status::NoMoreItems);
  reg::RegKey job;
  EXPECT_EQ(jobs.open(name, reg::Access::Read, job), reg::Status::Ok);
  std::string copy;
  EXPECT_EQ(job.get_string("TempFile", copy), reg::Status::Ok);
  return copy;
}

// What `user` can do to another's copy: each bit a step that succeeded.
enum Reach { kLists = 1, kReads = 2, kRemoves = 4, kRenames = 8 };

int reach_of(uid_t user, const fs::path& spool, const fs::path& copy) {
  std::error_code ec;
  auto who = platform::identity::credentials_of_uid(user, ec);
  if (!who) return -1;
  auto result = platform::identity::run_as(
      *who,
      [&] {
        int reach = 0;
        if (DIR* dir = ::opendir(spool.c_str())) {
          reach |= kLists;
          ::closedir(dir);
        }
        if (int fd = ::open(copy.c_str(), O_RDONLY); fd >= 0) {
          reach |= kReads;
          ::close(fd);
        }
        // The rename is tried before the unlink, so a successful rename would make the unlink
        // miss. Either success still sets a bit.
        if (::rename(copy.c_str(), (spool / "taken").c_str()) == 0) reach |= kRenames;
        if (::unlink(copy.c_str()) == 0) reach |= kRemoves;
        return reach;
      },
      ec);
  return result.value_or(-1);
}

TEST(SharedSpool, UsersSubmitIntoTheSpoolFolderRootMadeAndCannotReachEachOthersCopies) {
  // Switching to two other users' credentials requires root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  const auto a = platform::testing::ensure_test_account("pellanor-t10a");
  const auto b = platform::testing::ensure_test_account("pellanor-t10b");
  ASSERT_TRUE(a && b);
  // The users run the installation in the state root and write into it: where every user can pass.
  platform::testing::ScopedStateRoot state_root("shared-spool", platform::testing::passable_temp_folder());
  const fs::path root = state_root.path();
  ASSERT_FALSE(root.empty());
  // Mode 0755 lets the test users pass into the state root to reach the installation and their own
  // folders.
  fs::permissions(root, fs::perms(0755));
  const fs::path install = root / "install";
  fs::create_directory(install);
  for (const char* file : {PUSHJOB_PROGRAM, SPOOLCORE_LIBRARY})
    fs::copy_file(file, install / fs::path(file).filename());
  reg::RegKey machine;
  ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, std::string(kProduct).substr(1), machine), reg::Status::Ok);
  ASSERT_EQ(machine.set_string("TargetDir", install.string()), reg::Status::Ok);

  // Root's library starts first (it finds no such queue, but makes the spool folder).
  fs::create_directory(root / "root-files");
  // The output is ignored. The run matters only because the library, started by root, creates the
  // spool folder.
  run_pushjob(install, root / "root-files", {"NoSuchQueue", "*.txt"}, std::nullopt);
  const fs::path spool = install / "Spool";
  struct stat info {};
  ASSERT_EQ(::stat(spool.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  // 01733 is sticky plus owner rwx and write-and-search for everyone else. Others can create files
  // there but cannot list the folder or remove files they do not own.
  EXPECT_EQ(info.st_mode & 07777, 01733u);

  std::vector<std::string> copies;
  for (const auto& user : {*a, *b}) {
    SCOPED_TRACE(user.name);
    const std::string sid = platform::identity::sid_of_uid(user.uid);
    reg::RegKey queue;
    // Each user's queue goes into that user's own hive, addressed by SID under Users.
    ASSERT_EQ(reg::create_key(reg::RootKey::Users, sid + kProduct + "\\Queues\\0000A001", queue), reg::Status::Ok);
    ASSERT_EQ(queue.set_string("", "Office"), reg::Status::Ok);
    const fs::path files = root / user.name;
    fs::create_directory(files);
    std::ofstream(files / "letter.txt") << "from " << user.name << "\n";
    // The folder and file are given to the user so that their run can read the file.
    for (const fs::path& path : {files, files / "letter.txt"}) ASSERT_EQ(::chown(path.c_str(), user.uid, user.gid), 0);
    const Finished run = run_pushjob(install, files, {"Office", "letter.txt"}, user.uid);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    copies.push_back(spool_copy_of(sid));
    ASSERT_EQ(::stat(copies.back().c_str(), &info), 0) << copies.back();
    EXPECT_EQ(info.st_uid, user.uid);
    // The copy is owned by its submitter and is private to them (0600).
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(fs::path(copies.back()).parent_path(), spool);
  }
  // Each user is tried against the other's copy, and any successful step gives a non-zero result.
  EXPECT_EQ(reach_of(b->uid, spool, copies[0]), 0);
  EXPECT_EQ(reach_of(a->uid, spool, copies[1]), 0);
  // Both copies are still in place after the attempts.
  EXPECT_TRUE(fs::exists(copies[0]) && fs::exists(copies[1]));
}

}  // namespace
