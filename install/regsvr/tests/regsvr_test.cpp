// pellanor-regsvr as an administrator runs it: it registers a library that lies in root's
// folders alone, and refuses any other, however another user moves links around meanwhile.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/staging_folder.h"
#include "testing/test_accounts.h"

namespace {

namespace fs = std::filesystem;

// exit_code stays -1 when the pipe, fork or wait failed or the child did not exit normally; errors
// holds all the child wrote to stderr.
struct Outcome {
  int exit_code = -1;
  std::string errors;
};

// pellanor-regsvr on `library`, with the markers' folder in its environment.
Outcome register_library(const fs::path& library, const fs::path& markers) {
  // Close-on-exec keeps the read end out of the program. dup2 clears that flag on the new stderr,
  // so the write end survives exec.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::setenv("REGSVR_TEST_MARKERS", markers.c_str(), 1);
    ::execl(PELLANOR_REGSVR, PELLANOR_REGSVR, library.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  Outcome run;
  char buffer[512];
  // Reads to end of file, which comes once the child's copy of the write end closes at exit. The
  // parent's copy was closed above, or the loop would never end, and draining before waitpid keeps
  // a child with much output from blocking.
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) run.errors.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  // An exit code of 127 here means execl failed in the child.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

class RegsvrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's root path is the one under test, so the fixture stops at once otherwise.
    ASSERT_EQ(::geteuid(), 0u) << "the test runs pellanor-regsvr as root";
    other_ = platform::testing::ensure_test_account("pellanor-t36a");
    ASSERT_TRUE(other_) << "cannot make the test account pellanor-t36a";
    // Lets the other user pass through the top folder to reach their own folder, which the swapper
    // needs.
    fs::permissions(top_, fs::perms(0755));
    fs::create_directories(admin_folder_);
    fs::create_directories(markers_);
    fs::copy_file(ADMIN_LIBRARY, admin_folder_ / "libserver.so");
    // The other user's folder, with a library of theirs under the same name.
    fs::create_directories(other_folder_ / "lib");
    fs::copy_file(OTHER_LIBRARY, other_folder_ / "lib" / "libserver.so");
    // Only these three paths go to the other user. The top and admin folders stay root's, so any
    // path through the other user's folder crosses a folder that is not root's alone.
    for (const fs::path& path : {other_folder_, other_folder_ / "lib", other_folder_ / "lib" / "libserver.so"})
      ASSERT_EQ(::chown(path.c_str(), other_->uid, other_->gid), 0);
  }

  // Markers read "<MARKER_NAME>-<euid>"; the tests check "admin-0" and "other-0", each library
  // having run with effective uid 0.
  bool marked(const std::string& name) const { return fs::exists(markers_ / name); }

  std::optional<platform::identity::Account> other_;
  // Declared before top_ and the paths built from it, since members are initialised in declaration
  // order.
  platform::testing::StagingFolder staging_{"regsvr"};
  fs::path top_ = staging_.path();
  fs::path admin_folder_ = top_ / "admin";
  fs::path other_folder_ = top_ / "other";
  fs::path markers_ = top_ / "markers";
};

TEST_F(RegsvrTest, RegistersOnlyALibraryReachedThroughRootsOwnFolders) {
  fs::create_directory_symlink(admin_folder_, top_ / "admin-link");  // root's own link
  fs::create_symlink(admin_folder_ / "libserver.so", admin_folder_ / "libalias.so");
  fs::create_directory_symlink(admin_folder_, other_folder_ / "to-admin");  // the other user's folder
  struct Case {
    const char* what;
    fs::path library;
    bool registered;
  };
  // Only the first case may register. Even root's own link is refused, because the library is
  // opened only through its real path with no link on the way.
  const Case cases[] = {
      {"root's library in root's folders", admin_folder_ / "libserver.so", true},
      {"through root's own link to root's folder", top_ / "admin-link" / "libserver.so", false},
      {"the library a link", admin_folder_ / "libalias.so", false},
      {"through the other user's folder", other_folder_ / "to-admin" / "libserver.so", false},
      {"with \"..\" in the path", other_folder_ / ".." / "admin" / "libserver.so", false},
      {"the other user's library", other_folder_ / "lib" / "libserver.so", false},
  };
  for (const Case& c : cases) {
    // Reset for each case so a marker from an earlier case is not counted.
    fs::remove_all(markers_);
    fs::create_directories(markers_);
    const Outcome run = register_library(c.library, markers_);
    EXPECT_EQ(run.exit_code, c.registered ? 0 : 1) << c.what << ": " << run.errors;
    EXPECT_EQ(marked("admin-0"), c.registered) << c.what;
    if (!c.registered) {
      // Each refusal must say "refused" on stderr, telling it apart from other failures with exit
      // code 1.
      EXPECT_NE(run.errors.find("refused"), std::string::npos) << c.what << ": " << run.errors;
    }
  }
  // In no case did the other user's library run as root.
  EXPECT_FALSE(marked("other-0"));
}

// The other user re-points a link of theirs between root's folder and their own as fast as
// they can while the administrator registers the library through it, again and again.
TEST_F(RegsvrTest, NoCodeOfAnotherUserRunsAsRootWhileTheyRePointALink) {
  // The link sits in the other user's folder, so they may replace it at any moment.
  const fs::path link = other_folder_ / "lib-link";
  const fs::path stop = top_ / "stop";
  const pid_t swapper = ::fork();
  if (swapper == 0) {
    const int code = platform::testing::run_as_test_user(*other_, [&] {
      const fs::path targets[] = {admin_folder_, other_folder_ / "lib"};
      const std::string fresh = (other_folder_ / "lib-link.new").string();
      // Each turn makes a fresh link and renames it over the old one. rename replaces in one step,
      // so the link always exists and alternates between root's folder and the other user's. The
      // loop ends when the stop file appears.
      for (unsigned turn = 0; !fs::exists(stop); ++turn) {
        ::unlink(fresh.c_str());
        if (::symlink(targets[turn % 2].c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0)
          return 1;
      }
      return 0;
    });
    ::_exit(code);
  }
  // Asserted after the fork so a failed fork ends the test before any run.
  ASSERT_GT(swapper, 0);
  constexpr int kRuns = 200;
  int refused = 0;
  // Whichever folder the link points to at a given moment, the path crosses the other user's
  // folder, so all 200 runs must be refused.
  for (int run = 0; run < kRuns; ++run) {
    const Outcome result = register_library(link / "libserver.so", markers_);
    if (result.exit_code == 1 && result.errors.find("refused") != std::string::npos) ++refused;
  }
  std::FILE* flag = std::fopen(stop.c_str(), "w");
  if (flag) std::fclose(flag);
  int status = 0;
  ASSERT_EQ(::waitpid(swapper, &status, 0), swapper);
  // A zero exit means every swap succeeded, so the race really took place during the runs.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not swap the link";
  EXPECT_EQ(refused, kRuns);
  EXPECT_FALSE(marked("other-0")) << "the other user's DllRegisterServer ran as root";
  EXPECT_FALSE(marked("admin-0")) << "a path through another user's link was accepted";
}

}  // namespace
