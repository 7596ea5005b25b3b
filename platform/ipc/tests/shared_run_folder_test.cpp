// Runtime folders under a state root shared by several users. Each user's folder lies in the
// state root's "run" folder under a name that only the user's own hive records: another user
// cannot make it first, and every process of the user finds the same folder whatever its
// environment. The "run" folder serves only while it is root's (or the root owner's).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/identity/sid.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/runtime_location.h"
#include "platform/ipc/tests/ipc_test_env.h"
#include "testing/test_accounts.h"
#include "testing/user_hive.h"

namespace platform::ipc::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::ensure_test_account;
using platform::testing::make_user_hive;
using platform::testing::run_as_test_user;

// 0 when the runtime folder of this process's user opens (created when missing) and is
// `expected` (or lies in `expected`, a folder that is not the user's), else the error's
// value; 254 for an error without a value, 255 when it opens elsewhere.
int open_own_folder(const fs::path& expected) {
  std::error_code ec;
  auto folder = RuntimeFolder::open(::geteuid(), true, ec);
  if (!folder) return ec.value() == 0 ? 254 : ec.value();
  return folder->path() == expected.string() || folder->path().starts_with(expected.string() + "/") ? 0 : 255;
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
    ASSERT_TRUE(make_user_hive(a_->uid) && make_user_hive(b_->uid));
    // A state root that every user may write to, as a careless shared one would be.
    fs::permissions(root_, fs::perms::all | fs::perms::sticky_bit);
  }
  // The folder of `user` as the user's hive records it, read by root in a child of its own.
  static fs::path recorded_of(const identity::Account& user) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    platform::testing::in_forked_child([&] {
      fs::path folder;
      if (recorded_runtime_folder(user.uid, false, folder)) return 1;
      const std::string text = folder.string();
      return ::write(pipe_fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    });
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    return text;
  }
  std::optional<identity::Account> a_, b_;
};

TEST_F(SharedRunFolderTest, AnotherUserCannotMakeAUsersFolderFirstNorLearnItsName) {
  const fs::path run = root_ / "run";
  ASSERT_EQ(make_folder(run, 01777), 0);  // as the set-up leaves it
  // B makes every folder it could guess for A, and fails to read the name A records.
  const std::string a = std::to_string(a_->uid);
  const fs::path a_hive = root_ / "users" / (identity::sid_of_uid(a_->uid) + ".hive");
  ASSERT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(run); }), 0);
  EXPECT_EQ(
      run_as_test_user(*b_,
                       [&] {
                         for (const std::string& guess : {a, "pellanor-" + a, "pellanor-" + a + "-0000000000000000"})
                           if (make_folder(run / guess, 0700) != 0) return 1;
                         fs::path learned;
                         if (recorded_runtime_folder(a_->uid, false, learned) != std::errc::permission_denied) return 2;
                         return ::open(a_hive.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 3;
                       }),
      0);

  // A's programs set up and find each other all the same, whatever their environment.
  const fs::path a_folder = recorded_of(*a_);
  ASSERT_EQ(a_folder.parent_path(), run);
  fs::remove_all(a_folder);  // as after a restart
  const fs::path elsewhere = root_ / "xdg-a";
  ASSERT_EQ(make_folder(elsewhere, 0700), 0);
  ASSERT_EQ(::chown(elsewhere.c_str(), a_->uid, a_->gid), 0);
  EXPECT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(a_folder); }, {"XDG_RUNTIME_DIR=" + elsewhere.string()}),
            0);
  EXPECT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(a_folder); }), 0);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(SharedRunFolderTest, AFolderMadeUnderTheRecordedNameMovesTheUserToANewOne) {
  const fs::path run = root_ / "run";
  ASSERT_EQ(make_folder(run, 01777), 0);
  ASSERT_EQ(run_as_test_user(*a_, [&] { return open_own_folder(run); }), 0);
  const fs::path first = recorded_of(*a_);
  fs::remove_all(first);
  // B saw the name in a listing of "run" and makes it while A's folder is gone.
  ASSERT_EQ(run_as_test_user(*b_, [&] { return make_folder(first, 0700); }), 0);

  // A's next program moves to a new name; a message of another process of A reaches it.
  Peer receiver({"--as-user", std::to_string(a_->uid), "queue"});
  const auto line = receiver.read_line();
  ASSERT_TRUE(line && line->starts_with("ready ")) << line.value_or("(nothing)");
  const fs::path moved = recorded_of(*a_);
  EXPECT_NE(moved, first);
  EXPECT_EQ(moved.parent_path(), run);
  EXPECT_EQ(
      run_as_test_user(*a_, [&] { return post_thread_message(std::stoi(line->substr(6)), WM_QUIT, 0, 0) ? 1 : 0; }), 0);
  EXPECT_EQ(receiver.wait(), 0);
  struct stat info {};
  ASSERT_EQ(::lstat(first.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, b_->uid);  // B's folder stays B's, unused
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
