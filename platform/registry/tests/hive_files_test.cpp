// Hive files: where they are, their modes, and what is refused: another owner, a SID text
// outside the accepted forms, a damaged file (which is left exactly as it was).
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/identity/sid.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/child_process.h"
#include "platform/registry/tests/test_root.h"
#include "testing/staging_folder.h"
#include "testing/user_hive.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

constexpr uid_t kNobody = 65534;

// own_hive and machine_hive give where each hive is expected under the test's state root: the
// calling user's file, named after its SID, in users, and the machine's file beside it.
class HiveFilesTest : public testing::StateRootTest {
 protected:
  fs::path own_hive() const { return root_ / "users" / (identity::sid_of_uid(geteuid()) + ".hive"); }
  fs::path machine_hive() const { return root_ / "machine.hive"; }
};

// Masks to the permission and special bits, so 0600 compares equal whatever the file type; a
// failed stat fails the test and yields 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

void write_file(const fs::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

// Making a key under each root is what creates both hive files. With 0711 on the users folder,
// others may pass through it but not list it.
TEST_F(HiveFilesTest, HivesAreMadeWithTheirModes) {
  RegKey key;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software", key), Status::Ok);
  ASSERT_EQ(create_key(RootKey::LocalMachine, "Software", key), Status::Ok);
  EXPECT_EQ(mode_of(own_hive()), 0600u);
  EXPECT_EQ(mode_of(own_hive().parent_path()), 0711u);  // each user reaches only their own file
  // The owner's alone; everybody else reads its copy.
  EXPECT_EQ(mode_of(machine_hive()), 0600u);
  EXPECT_EQ(mode_of(root_ / "machine.hive-copy"), 0644u);
}

TEST_F(HiveFilesTest, SidTextsOutsideTheUserFormsAreRefused) {
  // Each text must be refused by create and by open alike before any file is made, which the
  // missing users folder then shows.
  for (const char* sid : {"S-1-22-1-01", "S-1-22-1-", "S-1-22-2-1000", "S-1-5-21-1-2-3-1000", "s-1-22-1-1000",
                          "S-1-22-1-0", "S-1-22-1-4294967295", "S-1-22-1-1000 ", "..", "S-1-22-1-+5"}) {
    SCOPED_TRACE(sid);
    RegKey key;
    EXPECT_EQ(create_key(RootKey::Users, std::string(sid) + "\\Software", key), Status::InvalidParameter);
    EXPECT_EQ(open_key(RootKey::Users, sid, Access::Read, key), Status::InvalidParameter);
  }
  EXPECT_FALSE(fs::exists(root_ / "users"));
  RegKey key;
  // A text in the accepted form gets past the check and is refused only because no hive exists for
  // it.
  EXPECT_EQ(open_key(RootKey::Users, "S-1-22-1-4242", Access::Read, key), Status::NotFound);
}

TEST_F(HiveFilesTest, HiveOwnedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
  {
    RegKey key;
    ASSERT_EQ(create_key(RootKey::CurrentUser, "Software", key), Status::Ok);
    ASSERT_EQ(create_key(RootKey::LocalMachine, "Software", key), Status::Ok);
  }
  // Each hive is handed to another owner in turn; reads and writes alike are refused as
  // BadDatabase, the error names the file, and its bytes stay unchanged.
  for (const fs::path& file : {own_hive(), machine_hive()}) {
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    const std::string before = read_file(file);
    RegKey key;
    RootKey root = file == machine_hive() ? RootKey::LocalMachine : RootKey::CurrentUser;
    EXPECT_EQ(open_key(root, "Software", Access::Read, key), Status::BadDatabase) << file;
    EXPECT_EQ(create_key(root, "Software\\New", key), Status::BadDatabase) << file;
    EXPECT_NE(last_hive_error().find(file.string()), std::string::npos) << last_hive_error();
    EXPECT_EQ(read_file(file), before);
  }
}

TEST_F(HiveFilesTest, RootMakesTheHiveOfAnotherUserForThatUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string sid = identity::sid_of_uid(kNobody);
  RegKey key;
  ASSERT_EQ(create_key(RootKey::Users, sid + "\\Software", key), Status::Ok);
  struct stat info {};
  ASSERT_EQ(::stat((root_ / "users" / (sid + ".hive")).c_str(), &info), 0);
  // The file made by root for another user's SID belongs to that user.
  EXPECT_EQ(info.st_uid, kNobody);
}

TEST_F(HiveFilesTest, DamagedHiveIsReportedAndLeftAlone) {
  struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
  };
  const Damage damages[] = {
      {"not a database", [](const fs::path& f) { write_file(f, std::string(8192, 'x')); }},
      {"a database of something else",
       [](const fs::path& f) {
         // A valid header with pages of rubbish behind it.
         std::string content = read_file(f);
         // Bytes from offset 4096 on are overwritten with a repeating pattern, while the first
         // 4096 bytes stay as written.
         for (std::size_t i = 4096; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
         write_file(f, content);
       }},
  };
  std::string script = "REGEDIT4\n[HKLM\\Software\\Corvane\\Pellanor]\n";
  // A script of 200 dword values under one key, imported by a child process in each round.
  for (int i = 0; i < 200; ++i) script += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i) + "\n";
  std::ofstream(root_ / "values.reg") << script;
  int round = 0;
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    // A hive written by another program earlier, so that this process meets it only damaged.
    const fs::path state = root_ / std::to_string(round++);
    setenv("PELLANOR_ROOT", state.c_str(), 1);
    const fs::path hive = state / "machine.hive";
    auto import = testing::run_program(PELLANOR_REG_TOOL, {"import", (root_ / "values.reg").string()});
    ASSERT_EQ(import.exit_code, 0) << import.err;
    // Removing the WAL and shared-memory files leaves the damaged main file as the only source of
    // the hive's content.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(state / (std::string("machine.hive") + suffix));
    damage.apply(hive);
    const std::string before = read_file(hive);

    RegKey key;
    Status status = open_key(RootKey::LocalMachine, "Software\\Corvane\\Pellanor", Access::Read, key);
    std::uint32_t n = 0;
    if (status == Status::Ok) status = key.get_dword("v1", n);  // damage found when the pages are read
    // Whether the damage shows at open or at the first read, the call reports BadDatabase, and a
    // later create does too.
    EXPECT_EQ(status, Status::BadDatabase);
    EXPECT_NE(last_hive_error().find(hive.string()), std::string::npos) << last_hive_error();
    EXPECT_EQ(create_key(RootKey::LocalMachine, "Software\\Other", key), Status::BadDatabase);
    key = RegKey();
    // Reporting the damage must not write to the file: its bytes still match what the damage left.
    EXPECT_EQ(read_file(hive), before);
  }
}

TEST_F(HiveFilesTest, OtherUsersReadTheMachineHiveButCannotWriteIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  // nobody must reach the hive and the tool: both go where every user can pass.
  ::platform::testing::ScopedStateRoot shared("registry", ::platform::testing::passable_temp_folder());
  // 0755 lets the child running as kNobody pass into the shared root, and the staged copy of the
  // tool sits where it can run it.
  fs::permissions(shared.path(), fs::perms(0755));
  ::platform::testing::StagingFolder staged("registry");
  const std::string tool = staged.stage(PELLANOR_REG_TOOL).string();
  {
    RegKey key;
    ASSERT_EQ(create_key(RootKey::LocalMachine, "Software\\Corvane\\Pellanor", key), Status::Ok);
    ASSERT_EQ(key.set_string("TargetDir", "/opt/pellanor"), Status::Ok);
  }
  // Run as kNobody, reading the machine hive succeeds, while setting a value exits with 1 and the
  // access-denied message.
  auto query = testing::run_program(tool, {"query", "HKLM\\Software\\Corvane\\Pellanor", "TargetDir"}, kNobody);
  EXPECT_EQ(query.exit_code, 0) << query.err;
  EXPECT_NE(query.out.find("/opt/pellanor"), std::string::npos) << query.out;
  auto set = testing::run_program(tool, {"set", "HKLM\\Software\\Corvane\\Pellanor", "X", "REG_SZ", "y"}, kNobody);
  EXPECT_EQ(set.exit_code, 1);
  EXPECT_NE(set.err.find("access is denied"), std::string::npos) << set.err;
}

// A user may make their hive read-only for a while (chmod 0400). Once it is writable again the
// very next change is kept, by a new process and by one that opened the hive while it was not.
TEST_F(HiveFilesTest, AHiveMadeWritableAgainTakesTheNextChange) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  ::platform::testing::ScopedStateRoot shared("registry", ::platform::testing::passable_temp_folder());
  fs::permissions(shared.path(), fs::perms(0755));
  ::platform::testing::StagingFolder staged("registry");
  const std::string tool = staged.stage(PELLANOR_REG_TOOL).string();
  // The hive belongs to kNobody, and every change below is made by processes running as that user.
  ASSERT_TRUE(::platform::testing::make_user_hive(kNobody));
  const fs::path hive = shared.path() / "users" / (identity::sid_of_uid(kNobody) + ".hive");
  auto set = [&](const char* value) {
    return testing::run_program(tool, {"set", "HKCU\\Software\\X", "V", "REG_SZ", value}, kNobody);
  };
  ASSERT_EQ(set("one").exit_code, 0);
  ASSERT_EQ(::chmod(hive.c_str(), 0400), 0);
  // While the file is 0400 the tool's set fails; after chmod back to 0600 the next set must
  // succeed, and the WAL and shared-memory files it uses are 0600.
  EXPECT_NE(set("refused").exit_code, 0);
  ASSERT_EQ(::chmod(hive.c_str(), 0600), 0);
  const auto kept = set("two");
  EXPECT_EQ(kept.exit_code, 0) << kept.err;
  for (const char* suffix : {"-wal", "-shm"}) EXPECT_EQ(mode_of(hive.string() + suffix), 0600u) << suffix;

  // One process through it all: the user makes the hive read-only and writable again.
  const int outcome = ::platform::testing::in_forked_child([&] {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
    RegKey key;
    if (::chmod(hive.c_str(), 0400) != 0) return 11;
    if (open_key(RootKey::CurrentUser, "Software\\X", Access::Read, key) != Status::Ok) return 12;
    RegKey refused;
    if (create_key(RootKey::CurrentUser, "Software\\X", refused) != Status::AccessDenied) return 13;
    if (::chmod(hive.c_str(), 0600) != 0) return 14;
    RegKey again;
    if (create_key(RootKey::CurrentUser, "Software\\X", again) != Status::Ok) return 15;
    return again.set_string("V", "three") == Status::Ok ? 0 : 16;
  });
  EXPECT_EQ(outcome, 0);
  // A separate process must see the value the forked child wrote.
  const auto query = testing::run_program(tool, {"query", "HKCU\\Software\\X", "V"}, kNobody);
  EXPECT_NE(query.out.find("three"), std::string::npos) << query.out << query.err;
}

}  // namespace
}  // namespace platform::registry
