// The users' hives under a state root shared by several users: their folder "users" is made by
// root or the state root's owner only, and one that anybody else made serves nobody (its owner
// could remove every hive in it).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <sqlite3.h>
#include <filesystem>

#include "platform/identity/sid.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/child_process.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
using platform::testing::ensure_test_account;
using platform::testing::run_as_test_user;

class SharedUsersFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty()) << "no state root could be made";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    a_ = ensure_test_account("pellanor-t10a");
    b_ = ensure_test_account("pellanor-t10b");
    ASSERT_TRUE(a_ && b_);
    // A state root that every user may write to, as a careless shared one would be.
    fs::permissions(root_, fs::perms::all | fs::perms::sticky_bit);
  }

  // pellanor-reg's exit code for setting a value in one's own hive, as `user`. A program of
  // its own: a fork of this process must not use the SQLite files that this process has open.
  int set_own_value(const identity::Account& user) {
    const fs::path tool = root_ / "pellanor-reg";
    if (!fs::exists(tool)) fs::copy_file(PELLANOR_REG_TOOL, tool);
    return run_as_test_user(user, [&] {
      const char* argv[] = {"pellanor-reg", "set", "HKCU\\Software\\Mine", "v", "REG_SZ", "x", nullptr};
      ::execv(tool.c_str(), const_cast<char* const*>(argv));
      return 127;
    });
  }

  // The test users reach the state root and the tool in it: it lies where every user can pass.
  ::platform::testing::ScopedStateRoot state_{"registry", ::platform::testing::passable_temp_folder()};
  fs::path root_ = state_.path();
  std::optional<identity::Account> a_, b_;
};

TEST_F(SharedUsersFolderTest, AUsersFolderThatAnotherUserMadeServesNobody) {
  EXPECT_EQ(run_as_test_user(*b_, [&] { return ::mkdir((root_ / "users").c_str(), 0777) == 0 ? 0 : errno; }), 0);
  RegKey key;
  const std::string sid_a = identity::sid_of_uid(a_->uid);
  EXPECT_EQ(create_key(RootKey::Users, sid_a + "\\Software", key), Status::BadDatabase);
  EXPECT_NE(last_hive_error().find("shared folder"), std::string::npos) << last_hive_error();
  EXPECT_NE(set_own_value(*a_), 0);
  EXPECT_TRUE(fs::is_empty(root_ / "users"));
}

TEST_F(SharedUsersFolderTest, OnlyRootOrTheRootsOwnerMakesTheUsersFolder) {
  EXPECT_NE(set_own_value(*a_), 0);
  EXPECT_FALSE(fs::exists(root_ / "users"));

  RegKey key;
  const std::string sid_a = identity::sid_of_uid(a_->uid);
  ASSERT_EQ(create_key(RootKey::Users, sid_a + "\\Software", key), Status::Ok);
  struct stat info {};
  ASSERT_EQ(::lstat((root_ / "users").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0711u);
  EXPECT_EQ(set_own_value(*a_), 0);  // the hive root made for the user
}

// The user cannot make files in the users folder: should their hive's WAL files be gone, the
// user is told so (the hive is not damaged), and root's next open of the hive makes them again.
TEST_F(SharedUsersFolderTest, RootMakesAgainTheWalFilesAUserCannotMake) {
  const std::string sid_a = identity::sid_of_uid(a_->uid);
  ASSERT_NE(set_own_value(*a_), 0);  // no hive yet: root makes it
  const fs::path tool = root_ / "pellanor-reg";
  ASSERT_EQ(testing::run_program(tool, {"set", "HKU\\" + sid_a + "\\Software\\Mine", "v", "REG_SZ", "x"}).exit_code, 0);
  // An administrator's look with SQLite's own tools: its last close folds the WAL into the
  // hive and removes both files.
  const fs::path hive = root_ / "users" / (sid_a + ".hive");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(hive.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM keys", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  for (const char* suffix : {"-wal", "-shm"}) ASSERT_FALSE(fs::exists(hive.string() + suffix)) << suffix;

  const auto refused = testing::run_program(tool, {"set", "HKCU\\Software\\Mine", "v", "REG_SZ", "y"}, a_->uid);
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE(refused.err.find("is missing, and only root may make it"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("damaged"), std::string::npos) << refused.err;

  const auto by_root = testing::run_program(tool, {"query", "HKU\\" + sid_a + "\\Software\\Mine", "v"});
  EXPECT_EQ(by_root.exit_code, 0) << by_root.err;
  for (const char* suffix : {"-wal", "-shm"}) {
    struct stat info {};
    ASSERT_EQ(::lstat((hive.string() + suffix).c_str(), &info), 0) << suffix;
    EXPECT_EQ(info.st_uid, a_->uid) << suffix;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << suffix;
  }
  EXPECT_EQ(set_own_value(*a_), 0);
}

}  // namespace
}  // namespace platform::registry
