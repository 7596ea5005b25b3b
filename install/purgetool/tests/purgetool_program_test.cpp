// Purgetool as the set-up runs it, as root, in a private state root with an installation
// folder of its own: the spool folder (with a link planted in it), the machine's product key
// with a deep tree below it, the users' product keys, and stand-ins of the management
// program of two users beside a look-alike of another path.

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"
#include "testing/test_accounts.h"

// The test's own environment, passed whole to each purgetool run.
extern char** environ;

namespace purgetool {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
namespace process = platform::process;

// The product key the fixture plants; purgetool must delete it in the machine hive only.
constexpr const char* kProductKey = "Software\\Corvane\\Pellanor";
constexpr const char* kStandIn = "/usr/bin/sleep";

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A file that cannot be opened reads as an empty string.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool key_exists(reg::RootKey root, const std::string& path) {
  reg::RegKey key;
  return reg::open_key(root, path, reg::Access::Read, key) == reg::Status::Ok;
}

void create(reg::RootKey root, const std::string& path) {
  reg::RegKey key;
  // A fatal assertion in a helper returns from the helper only, so the test goes on with the key
  // missing.
  ASSERT_EQ(reg::create_key(root, path, key), reg::Status::Ok) << path;
}

struct Outcome {
  // Stays -1 when the run could not be started or did not exit normally.
  int code = -1;
  std::string errors;  // stderr
};

class PurgetoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PURGETOOL_PROGRAM)) << PURGETOOL_PROGRAM << " is missing: build the target purgetool";
    ASSERT_TRUE(fs::exists(kStandIn)) << kStandIn << " is missing (Debian package coreutils)";
    // The canary lives under the state root, and the links planted in the spool folder point at
    // it, so a removal that followed them would empty it.
    write(canary_ / "passwd", "keep me");
    write(install_ / "Spool" / "job1", "data");
    write(install_ / "Spool" / "user" / "job2", "data");
    fs::create_directory_symlink(canary_, install_ / "Spool" / "etc");
    fs::create_directory_symlink(canary_, install_ / "Spool" / "user" / "etc");
    fs::permissions(install_, fs::perms(0755));
    fs::copy_file(kStandIn, install_ / "deskpane");
    reg::RegKey product;
    // TargetDir is where purgetool reads the installation folder from.
    ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, kProductKey, product), reg::Status::Ok);
    ASSERT_EQ(product.set_string("TargetDir", install_.string()), reg::Status::Ok);
  }

  // A stand-in process of `program`, as root or as `user`.
  process::Child start(const fs::path& program, const std::optional<platform::identity::Account>& user = {}) {
    process::SpawnOptions options;
    options.argv = {program.string(), "600"};
    if (user) {
      std::error_code ec;
      options.credentials = platform::identity::credentials_of_uid(user->uid, ec);
    }
    std::error_code ec;
    auto child = process::spawn(options, ec);
    EXPECT_TRUE(child) << program << ": " << ec.message();
    return std::move(*child);
  }

  Outcome purgetool(const std::vector<std::string>& args) {
    const fs::path errors = root_.path() / "stderr";
    // stderr goes to a file that is truncated on each run and read back once the child ends.
    platform::files::UniqueFd err(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    process::SpawnOptions options;
    options.argv = {PURGETOOL_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    for (char** entry = environ; *entry; ++entry) options.environment.push_back(*entry);
    options.stdin_fd = process::kNullStream;
    options.stderr_fd = err.get();
    std::error_code ec;
    auto child = process::spawn(options, ec);
    Outcome run;
    if (!child) return run;
    auto status = child->wait(ec);
    if (status && status->exited()) run.code = status->code;
    run.errors = read(errors);
    return run;
  }

  void expect_canary_whole() const { EXPECT_EQ(read(canary_ / "passwd"), "keep me"); }

  // These are declared before install_ and canary_, which are built from their paths; members are
  // initialised in declaration order.
  platform::testing::StagingFolder staging_{"purgetool"};
  platform::testing::ScopedStateRoot root_{"purgetool"};
  fs::path install_ = staging_.path() / "install";
  fs::path canary_ = root_.path() / "etc";
};

// A product key with 20 levels of three subkeys each, every name of the longest length (255).
void create_deep_tree() {
  // Each of the 20 levels adds three keys whose names are 254 copies of one letter ('a' to 't')
  // plus '0', '1' or '2', making 255 characters. The path goes on through the '0' key, which gives
  // 60 keys and a deepest path of 5149 characters.
  std::string path = std::string(kProductKey) + "\\Jobs";
  for (int level = 0; level < 20; ++level) {
    std::string name(254, static_cast<char>('a' + level));
    for (char sibling : {'0', '1', '2'}) create(reg::RootKey::LocalMachine, path + "\\" + name + sibling);
    path += "\\" + name + '0';
  }
}

// One purge with no options must close both deskpane processes, root's and the test account's, and
// leave the look-alike at another path running. It must also remove the spool folder without
// following its links and delete only the machine hive's product key.
TEST_F(PurgetoolTest, RemovesTheInstallationAndNothingElse) {
  auto user = platform::testing::ensure_test_account("pellanor-t21a");
  ASSERT_TRUE(user) << "cannot make the test account pellanor-t21a";
  const std::string user_product =
      platform::identity::sid_of_uid(user->uid) + "\\" + kProductKey + "\\Queues\\00000001";
  create_deep_tree();
  create(reg::RootKey::LocalMachine, "Software\\Corvane\\Other");
  // The same product path in the Users and CurrentUser hives must not be touched.
  create(reg::RootKey::Users, user_product);
  create(reg::RootKey::CurrentUser, std::string(kProductKey) + "\\Jobs\\00000001");
  fs::create_directories(staging_.path() / "elsewhere");
  fs::copy_file(kStandIn, staging_.path() / "elsewhere" / "deskpane");

  process::Child roots = start(install_ / "deskpane");
  process::Child users = start(install_ / "deskpane", user);
  process::Child look_alike = start(staging_.path() / "elsewhere" / "deskpane");

  Outcome run = purgetool({});
  EXPECT_EQ(run.code, 0) << run.errors;
  EXPECT_EQ(run.errors, "");

  // symlink_status is used so that a spool folder left behind as a dangling link still counts as
  // present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(install_ / "Spool")));
  expect_canary_whole();
  EXPECT_FALSE(key_exists(reg::RootKey::LocalMachine, kProductKey));
  EXPECT_TRUE(key_exists(reg::RootKey::LocalMachine, "Software\\Corvane\\Other"));
  EXPECT_TRUE(key_exists(reg::RootKey::Users, user_product));
  EXPECT_TRUE(key_exists(reg::RootKey::CurrentUser, std::string(kProductKey) + "\\Jobs\\00000001"));

  std::error_code ec;
  // Both closed processes must have ended by SIGTERM, the signal close_program sends.
  for (process::Child* closed : {&roots, &users}) {
    auto status = closed->wait(ec);
    ASSERT_TRUE(status) << ec.message();
    EXPECT_EQ(status->signal, SIGTERM);
  }
  EXPECT_FALSE(look_alike.try_wait(ec)) << "the look-alike of another path was closed";
  // Only ends it: one that was closed has been reaped already, and failed above.
  (void)look_alike.kill(SIGKILL);
  (void)look_alike.wait(ec);
}

TEST_F(PurgetoolTest, KeepingTheSpoolFolderOrNamingAFolderLimitsThePurge) {
  process::Child stand_in = start(install_ / "deskpane");
  write(staging_.path() / "old" / "sub" / "file", "old");
  fs::create_directory_symlink(canary_, staging_.path() / "old" / "sub" / "etc");

  Outcome folder_only = purgetool({"-DP", (staging_.path() / "old").string()});
  EXPECT_EQ(folder_only.code, 0) << folder_only.errors;
  EXPECT_FALSE(fs::exists(staging_.path() / "old"));
  expect_canary_whole();
  EXPECT_TRUE(key_exists(reg::RootKey::LocalMachine, kProductKey));
  EXPECT_EQ(read(install_ / "Spool" / "job1"), "data");
  std::error_code ec;
  EXPECT_FALSE(stand_in.try_wait(ec)) << "folder mode closed the management program";

  Outcome keep_spool = purgetool({"/s"});
  EXPECT_EQ(keep_spool.code, 0) << keep_spool.errors;
  EXPECT_EQ(read(install_ / "Spool" / "job1"), "data");
  EXPECT_FALSE(key_exists(reg::RootKey::LocalMachine, kProductKey));
  auto status = stand_in.wait(ec);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
}

// A DP path through a link owned by another user must fail with exit code 1 and leave the canary
// whole. Here the link points at the state root, so link/etc names the canary folder.
TEST_F(PurgetoolTest, AFolderNamedThroughAnotherUsersLinkIsRefusedAndNothingGoes) {
  auto user = platform::testing::ensure_test_account("pellanor-t21a");
  ASSERT_TRUE(user) << "cannot make the test account pellanor-t21a";
  const fs::path home = staging_.path() / "home";
  fs::create_directories(home);
  fs::create_directory_symlink(root_.path(), home / "link");
  // lchown changes the owner of the link itself, not of the state root it points at.
  ASSERT_EQ(::lchown((home / "link").c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(::chown(home.c_str(), user->uid, user->gid), 0);

  // The user swapped a folder of the named path for a link to another tree.
  Outcome run = purgetool({"-DP", (home / "link" / "etc").string()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("link/etc was not removed: a folder on its path is a link"), std::string::npos)
      << run.errors;
  expect_canary_whole();
}

TEST_F(PurgetoolTest, BadCommandLinesAndFailedRemovalsEndNonZeroWithTheirReason) {
  struct Row {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // "/Spool" is read as an option, not a folder; a file given to DP fails with "Not a directory"
  // and code 1; an extra argument is a usage error with code 2.
  const std::vector<Row> rows = {
      {{"/DP"}, 2, "the option /DP needs a folder"},
      {{"/DP", "Spool"}, 2, "must be an absolute path"},
      {{"/Spool"}, 2, "unknown option \"/Spool\""},
      {{"-DP", (install_ / "deskpane").string()}, 1, "/deskpane was not removed: Not a directory"},
      {{"-DP", install_.string(), "extra"}, 2, "unexpected argument \"extra\""},
  };
  for (const Row& row : rows) {
    Outcome run = purgetool(row.args);
    EXPECT_EQ(run.code, row.code) << row.args.front();
    EXPECT_NE(run.errors.find(row.says), std::string::npos) << run.errors;
  }
  // None of these runs may have purged: the spool folder and the product key are still there.
  EXPECT_EQ(read(install_ / "Spool" / "job1"), "data");
  EXPECT_TRUE(key_exists(reg::RootKey::LocalMachine, kProductKey));
}

}  // namespace
}  // namespace purgetool
