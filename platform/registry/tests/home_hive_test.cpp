// Root opening a user's hive in the user's home (no state root): it never works through the
// user's links. Links placed beforehand are refused; links swapped in while root makes the
// hive change nothing outside the user's own folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "platform/identity/sid.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/test_root.h"
#include "testing/test_accounts.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
using platform::testing::ensure_test_account;
using platform::testing::lock_test_home;
using platform::testing::run_as_test_user;

// What a folder holds, with owners and modes: nothing in it may change.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> entries;
  struct stat info {};
  ::lstat(folder.c_str(), &info);
  entries.insert(". " + std::to_string(info.st_uid) + " " + std::to_string(info.st_mode));
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    ::lstat(entry.path().c_str(), &info);
    entries.insert(entry.path().lexically_relative(folder).string() + " " + std::to_string(info.st_uid) + " " +
                   std::to_string(info.st_mode) + " " + std::to_string(info.st_size));
  }
  return entries;
}

class HomeHiveTest : public testing::StateRootTest {
 protected:
  void SetUp() override {
    StateRootTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act for other users";
    fs::permissions(root_, fs::perms(0755));
    // Root's own files that a user would like to get: a folder and a secret in it.
    bait_ = root_ / "bait";
    fs::create_directory(bait_);
    fs::permissions(bait_, fs::perms(0755));
    std::ofstream(bait_ / "secret") << "root's";
    fs::permissions(bait_ / "secret", fs::perms(0600));
    ::unsetenv("PELLANOR_ROOT");  // hives in the users' homes
  }

  void use_account(const char* name) {
    home_lock_ = lock_test_home(name);  // other runs of this test use the same home
    ASSERT_TRUE(home_lock_);
    auto account = ensure_test_account(name);
    ASSERT_TRUE(account);
    user_ = *account;
    sid_ = identity::sid_of_uid(user_.uid);
    if (!fs::exists(user_.home)) {  // an account whose home went missing
      fs::create_directories(user_.home);
      ASSERT_EQ(::chown(user_.home.c_str(), user_.uid, user_.gid), 0);
    }
    fs::remove_all(local());
  }

  fs::path local() const { return fs::path(user_.home) / ".local"; }
  Status open_hive_as_root() {
    RegKey key;
    return create_key(RootKey::Users, sid_ + "\\Software", key);
  }
  // Runs shell-free file steps as the user.
  int as_user(const std::function<int()>& work) { return run_as_test_user(user_, work); }

  files::UniqueFd home_lock_;
  fs::path bait_;
  identity::Account user_;
  std::string sid_;
};

int make_chain(const fs::path& local, const fs::path& bait, const std::string& linked) {
  const fs::path levels[] = {local, local / "state", local / "state" / "pellanor"};
  for (const fs::path& level : levels) {
    const int made = level.filename() == linked ? ::symlink(bait.c_str(), level.c_str()) : ::mkdir(level.c_str(), 0700);
    if (made != 0) return errno;
    if (level.filename() == linked) return 0;
  }
  return 0;
}

TEST_F(HomeHiveTest, LinksAndForeignFoldersOnTheWayAreRefusedAndTheUsersOwnHiveOpens) {
  use_account("pellanor-t10a");
  const auto before = listing(bait_);
  for (const std::string linked : {".local", "state", "pellanor"}) {
    SCOPED_TRACE(linked);
    fs::remove_all(local());
    ASSERT_EQ(as_user([&] { return make_chain(local(), bait_, linked); }), 0);
    EXPECT_EQ(open_hive_as_root(), Status::BadDatabase);
    EXPECT_NE(last_hive_error().find("link"), std::string::npos) << last_hive_error();
    EXPECT_EQ(listing(bait_), before);
  }
  // A folder on the way that is not the user's own.
  fs::remove_all(local());
  ASSERT_EQ(as_user([&] { return ::mkdir(local().c_str(), 0700) == 0 ? 0 : errno; }), 0);
  fs::create_directory(local() / "state");
  EXPECT_EQ(open_hive_as_root(), Status::BadDatabase);
  EXPECT_FALSE(fs::exists(local() / "state" / "pellanor"));

  // Without any of that, root makes the hive for the user, as the user's own.
  fs::remove_all(local());
  ASSERT_EQ(open_hive_as_root(), Status::Ok);
  for (const fs::path& path :
       {local(), local() / "state", local() / "state" / "pellanor", local() / "state" / "pellanor" / "user.hive"}) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, user_.uid) << path;
    EXPECT_EQ(info.st_mode & 077, 0u) << path;
  }
  RegKey key;
  ASSERT_EQ(open_key(RootKey::Users, sid_ + "\\Software", Access::All, key), Status::Ok);
  EXPECT_EQ(key.set_string("v", "kept"), Status::Ok);
  std::string text;
  EXPECT_EQ(key.get_string("v", text), Status::Ok);
  EXPECT_EQ(text, "kept");
  // Nothing of root's is left in the user's folder: the database's own files are the user's.
  for (const auto& entry : fs::directory_iterator(local() / "state" / "pellanor")) {
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, user_.uid) << entry.path();
  }
  fs::remove_all(local());
}

// The user swaps links in for ~/.local/state and ~/.local/state/pellanor, over and over,
// while root makes the hive again and again.
TEST_F(HomeHiveTest, LinksSwappedInWhileRootMakesTheHiveChangeNothingOutside) {
  use_account("pellanor-t10b");
  const auto before = listing(bait_);
  const fs::path stop = root_ / "stop";
  const fs::path state = local() / "state";
  std::thread racer([&] {
    as_user([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!fs::exists(stop) && std::chrono::steady_clock::now() < deadline) {
        ::mkdir(local().c_str(), 0700);
        ::mkdir(state.c_str(), 0700);
        ::symlink(bait_.c_str(), (local() / "state.link").c_str());
        ::symlink((bait_ / "secret").c_str(), (state / "pellanor.link").c_str());
        ::renameat2(AT_FDCWD, (state / "pellanor").c_str(), AT_FDCWD, (state / "pellanor.link").c_str(),
                    RENAME_EXCHANGE);
        ::renameat2(AT_FDCWD, state.c_str(), AT_FDCWD, (local() / "state.link").c_str(), RENAME_EXCHANGE);
      }
      return 0;
    });
  });
  constexpr int kRounds = 200;
  int opened = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::error_code ignored;
    fs::remove_all(local(), ignored);  // never follows a link
    if (open_hive_as_root() == Status::Ok) ++opened;
  }
  std::ofstream(stop).flush();
  racer.join();
  EXPECT_EQ(listing(bait_), before) << "after " << kRounds << " rounds, " << opened << " opened";
  fs::remove_all(local());
}

}  // namespace
}  // namespace platform::registry
