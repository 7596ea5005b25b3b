// The users' hives under a state root shared by several users: their folder "users" is made by
// root or the state root's owner only, and one that anybody else made serves nobody (its owner
// could remove every hive in it).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/identity/sid.h"
#include "platform/registry/registry.h"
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

}  // namespace
}  // namespace platform::registry
