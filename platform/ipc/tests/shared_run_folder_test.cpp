// Runtime folders under a state root shared by several users: a user with a runtime base of
// their own keeps their folder there, out of everybody else's reach; the state root's "run"
// folder, a fallback, serves only while it is root's (or the root owner's) and made by them.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/tests/ipc_test_env.h"
#include "platform/testing/test_accounts.h"

namespace platform::ipc::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::ensure_test_account;
using platform::testing::run_as_test_user;

// 0 when the runtime folder of this process's user opens (created when missing), else the
// error's value; 255 when it opens but not below `expected_below`.
int open_own_folder(const fs::path& expected_below) {
  std::error_code ec;
  auto folder = RuntimeFolder::open(::geteuid(), true, ec);
  if (!folder) return ec.value() == 0 ? 254 : ec.value();
  return folder->path().starts_with(expected_below.string() + "/") ? 0 : 255;
}

int make_folder(const fs::path& folder, mode_t mode) {
  if (::mkdir(folder.c_str(), mode) != 0) return errno;
  return ::chmod(folder.c_str(), mode) == 0 ? 0 : errno;
}

class SharedRunFolderTest : public IpcTest {
 protected:
  void SetUp() override {
    IpcTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    a_ = ensure_test_account("pellanor-t10a");
    b_ = ensure_test_account("pellanor-t10b");
    ASSERT_TRUE(a_ && b_);
    // A state root that every user may write to, as a careless shared one would be.
    fs::permissions(root_, fs::perms::all | fs::perms::sticky_bit);
  }
  std::optional<identity::Account> a_, b_;
};

TEST_F(SharedRunFolderTest, AUserWithARuntimeBaseIsNotLockedOutBySquatters) {
  ASSERT_EQ(make_folder(root_ / "run", 01777), 0);  // as the set-up leaves it
  const fs::path squatted = root_ / "run" / std::to_string(a_->uid);
  EXPECT_EQ(run_as_test_user(*b_, [&] { return make_folder(squatted, 0700); }), 0);

  const fs::path base = root_ / "xdg-a";
  ASSERT_EQ(make_folder(base, 0700), 0);
  ASSERT_EQ(::chown(base.c_str(), a_->uid, a_->gid), 0);
  EXPECT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(base); }, {"XDG_RUNTIME_DIR=" + base.string()}), 0);
  // Without a base of their own the squatted fallback is refused, never used.
  EXPECT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(root_ / "run"); }), EACCES);
}

TEST_F(SharedRunFolderTest, OnlyRootOrTheRootsOwnerMakesTheRunFolderAndAnotherOneIsRefused) {
  const fs::path run = root_ / "run";
  // Nobody else may make it, even where the state root would let them.
  EXPECT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(run); }), EACCES);
  EXPECT_FALSE(fs::exists(run));

  // One that another user made first serves nobody.
  EXPECT_EQ(run_as_test_user(*b_, [&] { return make_folder(run, 01777); }), 0);
  EXPECT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(run); }), EACCES);
  EXPECT_EQ(open_own_folder(run), EACCES);

  fs::remove_all(run);
  EXPECT_EQ(open_own_folder(run), 0);  // root's, made as /tmp is
  struct stat info {};
  ASSERT_EQ(::lstat(run.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 01777u);
  EXPECT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(run); }), 0);
}

}  // namespace
}  // namespace platform::ipc::testing
