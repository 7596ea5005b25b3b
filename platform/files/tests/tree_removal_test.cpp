// Removing a tree that others wrote into, as root: links planted anywhere lead nowhere, a
// folder of another mount stays, and what cannot go stays with the folders that hold it.

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/tree_removal.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

// Makes the missing folders first, so a file deep in a tree is written with one call.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A file that cannot be opened reads as empty text, so a comparison fails instead of throwing.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `work` in a forked child; its exit code, -1 when it did not exit.
int in_child(const std::function<int()>& work) {
  pid_t child = ::fork();
  // _exit, not exit: the child must not run static destructors or flush the stdio buffers
  // inherited from the test process.
  if (child == 0) ::_exit(work());
  int status = 0;
  // -1 also when fork or waitpid fails or the child ends by a signal.
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test works under a state root of its own: etc with two files is the canary that a removal
// going astray would reach, and Spool beside it is the tree to remove.
class TreeRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write(canary_ / "passwd", "keep me");
    write(canary_ / "deep" / "shadow", "keep me too");
  }

  // The canary folder is whole, as it was made.
  void expect_canary_whole() const {
    EXPECT_EQ(read(canary_ / "passwd"), "keep me");
    EXPECT_EQ(read(canary_ / "deep" / "shadow"), "keep me too");
  }

  // Declared first: canary_ and tree_ are built from its path, and members start in the order
  // declared.
  testing::ScopedStateRoot root_{"tree-removal"};
  fs::path canary_ = root_.path() / "etc";
  fs::path tree_ = root_.path() / "Spool";
};

TEST_F(TreeRemovalTest, PlantedLinksAreRemovedAsLinksAndTheirTargetsStay) {
  write(tree_ / "job1", "data");
  write(tree_ / "user" / "a" / "b" / "job2", "data");
  fs::create_directory_symlink(canary_, tree_ / "etc");
  fs::create_directory_symlink(canary_, tree_ / "user" / "a" / "etc");
  fs::create_symlink(canary_ / "passwd", tree_ / "user" / "passwd");
  // A relative link: from Spool/user, ../../etc leads to the canary too.
  fs::create_directory_symlink("../../etc", tree_ / "user" / "relative");
  RemovalReport report;
  EXPECT_FALSE(remove_folder_tree(tree_, report));
  EXPECT_TRUE(report.complete()) << report.first_problem;
  // symlink_status, so that a dangling link left behind would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_)));
  expect_canary_whole();
}

// With the default TopLink::Remove only the link goes, though it leads to a folder.
TEST_F(TreeRemovalTest, ALinkAtTheTopIsRemovedItself) {
  fs::path link = root_.path() / "Spool-link";
  fs::create_directory_symlink(canary_, link);
  RemovalReport report;
  EXPECT_FALSE(remove_folder_tree(link, report));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  expect_canary_whole();
}

TEST_F(TreeRemovalTest, ALinkedSpoolFolderIsEmptiedByTheSameRulesAndKept) {
  fs::path target = root_.path() / "var-spool";
  write(target / "job1", "data");
  write(target / "user" / "job2", "data");
  fs::create_directory_symlink(canary_, target / "user" / "etc");
  fs::create_directory_symlink(target, tree_);
  RemovalReport report;
  // The link goes, the folder it leads to is emptied but kept, and the link planted inside that
  // folder is removed as a link.
  EXPECT_FALSE(remove_folder_tree(tree_, report, TopLink::EmptyTarget));
  EXPECT_TRUE(report.complete()) << report.first_problem;
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_)));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(fs::is_empty(target));
  expect_canary_whole();

  fs::create_directory_symlink(root_.path() / "gone", tree_);  // leads nowhere: only the link goes
  // A link to nothing opens nothing, which is no error here: the call still succeeds and only the
  // link goes.
  EXPECT_FALSE(remove_folder_tree(tree_, report, TopLink::EmptyTarget));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_)));
}

// Runs `work` in a child whose file system root is `jail`: a removal that went wrong could
// reach nothing outside it. The work's exit code.
int in_jail(const fs::path& jail, const std::function<int()>& work) {
  // chdir("/") after chroot puts the working folder inside the jail too; 100 when chroot fails, as
  // it does for a caller that is not root.
  return in_child([&] { return ::chroot(jail.c_str()) == 0 && ::chdir("/") == 0 ? work() : 100; });
}

TEST_F(TreeRemovalTest, TheRootAndPathsThatNameNoFolderOfTheirOwnAreRefused) {
  const fs::path jail = root_.path() / "jail";
  write(jail / "tmp" / "file", "x");
  write(jail / "etc" / "passwd", "keep me");
  fs::create_directory_symlink("/", jail / "tmp" / "Spool");
  fs::create_directory_symlink("tmp", jail / "scratch");
  // The jail holds tmp/Spool, a link to its root, and scratch, a link to tmp; each row must fail
  // with its own error and leave the jail as it was.
  int failed_case = in_jail(jail, [] {
    const std::pair<fs::path, std::errc> cases[] = {
        {"", std::errc::invalid_argument},
        {"relative/Spool", std::errc::invalid_argument},
        {"Spool", std::errc::invalid_argument},
        {"/", std::errc::invalid_argument},
        {"//", std::errc::invalid_argument},
        {"/..", std::errc::invalid_argument},
        {"/tmp/../", std::errc::invalid_argument},
        {"/tmp/Spool/..", std::errc::invalid_argument},
        {"/tmp/file", std::errc::not_a_directory},
        {"/tmp/missing", std::errc::no_such_file_or_directory},
        {"/tmp/Spool/etc", std::errc::too_many_symbolic_link_levels},  // a link above, to the root
        {"/scratch/Spool", std::errc::too_many_symbolic_link_levels},  // a link right below the root
        {"/tmp/./Spool/etc/", std::errc::too_many_symbolic_link_levels},
    };
    // Rows count from 1, so 0 can mean that every row went as expected while the exit code names
    // the first row that did not.
    int row = 1;
    for (const auto& [path, error] : cases) {
      RemovalReport report;
      if (remove_folder_tree(path, report) != error) return row;
      ++row;
    }
    RemovalReport report;  // a top link that leads to the root is not followed
    // Returns 14 on failure. The top link is the caller's, so EmptyTarget follows it, but the
    // folder it leads to is the root and must not be emptied.
    return remove_folder_tree("/tmp/Spool", report, TopLink::EmptyTarget) == std::errc::invalid_argument ? 0 : row;
  });
  EXPECT_EQ(failed_case, 0) << "the row of the first case that went otherwise (100: no chroot)";
  EXPECT_EQ(read(jail / "tmp" / "file"), "x");
  EXPECT_EQ(read(jail / "etc" / "passwd"), "keep me");
  EXPECT_TRUE(fs::is_symlink(jail / "tmp" / "Spool"));
}

TEST_F(TreeRemovalTest, ALinkThatAnotherUserPlantedAboveTheTreeIsRefused) {
  // home belongs to the test user, and so does old, a link in it to the state root: a path through
  // old must be refused whichever TopLink is given, though it leads to the real canary.
  auto user = testing::ensure_test_account("pellanor-t21a");
  ASSERT_TRUE(user) << "cannot make the test account pellanor-t21a";
  const fs::path home = root_.path() / "home";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), user->uid, user->gid), 0);
  fs::create_directory_symlink(root_.path(), home / "old");
  ASSERT_EQ(::lchown((home / "old").c_str(), user->uid, user->gid), 0);
  for (auto top_link : {TopLink::Remove, TopLink::EmptyTarget}) {
    RemovalReport report;
    EXPECT_EQ(remove_folder_tree(home / "old" / "etc", report, top_link), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(remove_folder_tree(home / "old" / "etc" / "deep", report, top_link),
              std::errc::too_many_symbolic_link_levels);
    // Refused before anything was touched, so nothing is counted.
    EXPECT_TRUE(report.complete());
  }
  expect_canary_whole();
  EXPECT_TRUE(fs::is_symlink(home / "old"));
}

TEST_F(TreeRemovalTest, ATopLinkOfAnotherUserIsRemovedWithoutBeingFollowed) {
  auto user = testing::ensure_test_account("pellanor-t21a");
  ASSERT_TRUE(user) << "cannot make the test account pellanor-t21a";
  // A link to the canary owned by the test user: even with EmptyTarget it is only removed, since
  // only links of root or of the caller are followed.
  fs::create_directory_symlink(canary_, tree_);
  ASSERT_EQ(::lchown(tree_.c_str(), user->uid, user->gid), 0);
  RemovalReport report;
  EXPECT_FALSE(remove_folder_tree(tree_, report, TopLink::EmptyTarget));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_)));
  expect_canary_whole();
}

// Runs `work` in a child with a mount namespace of its own; its exit code.
int in_private_mounts(const std::function<int()>& work) {
  return in_child([&] {
    // Making / recursively private keeps the mounts of the child out of the test's own mount
    // namespace.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? work()
                                                                                                            : 100;
  });
}

// Two mount points inside the tree: a tmpfs, and a bind mount of the canary, which lies on the
// same file system as the tree and differs from it only by its mount.
TEST_F(TreeRemovalTest, FoldersOfAnotherMountStay) {
  write(tree_ / "job1", "data");
  fs::create_directories(tree_ / "tmpfs");
  fs::create_directories(tree_ / "bound");
  int result = in_private_mounts([&] {
    if (::mount("tmpfs", (tree_ / "tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0 ||
        ::mount(canary_.c_str(), (tree_ / "bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
      return 101;
    write(tree_ / "tmpfs" / "other", "other file system");
    RemovalReport report;
    if (remove_folder_tree(tree_, report)) return 102;
    // Each mount point is counted once; Spool, kept only because they stay, is not counted again.
    if (report.left != 2) return 103;
    if (read(tree_ / "tmpfs" / "other") != "other file system" || read(tree_ / "bound" / "passwd") != "keep me")
      return 104;
    // job1 must go: the walk carries on around what stays.
    return fs::exists(tree_ / "job1") ? 105 : 0;
  });
  EXPECT_EQ(result, 0) << "100: no private mount namespace (the test runs as root), 101: mount failed, "
                          "102..105: see the test";
  expect_canary_whole();
}

TEST_F(TreeRemovalTest, WhatCannotGoStaysWithTheFoldersThatHoldIt) {
  auto user = testing::ensure_test_account("pellanor-t21b");
  ASSERT_TRUE(user) << "cannot make the test account pellanor-t21b";
  testing::StagingFolder staging("tree-removal");
  const fs::path tree = staging.path() / "install" / "Spool";
  write(tree / "job1", "data");
  write(tree / "locked" / "job2", "data");
  write(tree / "open" / "job3", "data");
  // The recursive walk skips install itself, which is chowned below, so that the test user may
  // remove Spool from it.
  for (const auto& entry : fs::recursive_directory_iterator(staging.path() / "install"))
    ASSERT_EQ(::lchown(entry.path().c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(::chown((staging.path() / "install").c_str(), user->uid, user->gid), 0);
  // Set after the chown: 0555 keeps the test user from removing job2 from locked.
  fs::permissions(tree / "locked", fs::perms(0555));

  // Run as the test user, since root could remove from locked anyway.
  int left = testing::run_as_test_user(*user, [&] {
    RemovalReport report;
    if (remove_folder_tree(tree, report)) return 100;
    return static_cast<int>(report.left);
  });
  // Only job2 is counted; locked and Spool stay because of it and are not counted again.
  EXPECT_EQ(left, 1);
  EXPECT_EQ(read(tree / "locked" / "job2"), "data");
  EXPECT_FALSE(fs::exists(tree / "job1"));
  EXPECT_FALSE(fs::exists(tree / "open"));
}

}  // namespace
}  // namespace platform::files
