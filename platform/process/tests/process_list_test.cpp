#include "platform/process/process_list.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <stdexcept>
#include <tuple>

#include "platform/identity/credentials.h"
#include "platform/identity/names.h"
#include "platform/process/spawn.h"
#include "platform/process/tests/test_support.h"

namespace platform::process {
namespace {
namespace fs = std::filesystem;
using namespace testing;

// Copies of the helper: the one we look for and its look-alikes (the same program under
// another name, or under the same name in another folder).
class ProcessList : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    for (const auto& path : {original, renamed, elsewhere}) {
      fs::copy_file(kHelper, path);
      fs::permissions(path, fs::perms(0755));
    }
  }

  Child start(const fs::path& program, std::optional<identity::Credentials> who = std::nullopt) {
    std::error_code ec;
    auto options = command({program.string(), "sleep", "60000"});
    options.credentials = std::move(who);
    auto child = spawn(options, ec);
    // The test cannot go on without its child: it ends here, failed, with the reason.
    if (!child) throw std::runtime_error("the child could not be started: " + ec.message());
    return std::move(*child);
  }

  // Ends a child that still runs and reaps it, so that its process is gone.
  static void stop(Child& child) {
    std::error_code ec;
    EXPECT_FALSE(child.kill(SIGKILL));
    EXPECT_TRUE(child.wait(ec)) << ec.message();
  }

  ScratchDir dir;
  fs::path original = dir.path() / "a" / "worker";
  fs::path renamed = dir.path() / "a" / "worker-copy";
  fs::path elsewhere = dir.path() / "b" / "worker";
};

TEST_F(ProcessList, FindsTheExactExecutableOnly) {
  Child lookalike = start(renamed);
  Child other_folder = start(elsewhere);
  EXPECT_FALSE(find_process(original, ::geteuid()));

  Child wanted = start(original);
  auto found = processes_of(original);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, wanted.pid());
  EXPECT_EQ(found[0].uid, ::geteuid());
  EXPECT_EQ(find_process(original, ::geteuid()), wanted.pid());
  // The same file named through a link or a detour is the same executable.
  fs::create_symlink(original, dir.path() / "link");
  EXPECT_EQ(find_process(dir.path() / "link", ::geteuid()), wanted.pid());
  EXPECT_EQ(find_process(dir.path() / "b" / ".." / "a" / "worker", ::geteuid()), wanted.pid());
  // A suffix of the path is no match.
  EXPECT_FALSE(find_process("worker", ::geteuid()));

  // One process looked up by its pid says the same, look-alikes included.
  for (auto [child, program, runs] :
       {std::tuple{&wanted, original, true}, std::tuple{&wanted, dir.path() / "link", true},
        std::tuple{&lookalike, original, false}, std::tuple{&other_folder, original, false}}) {
    const auto entry = process_entry(child->pid());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->uid, ::geteuid());
    EXPECT_EQ(runs_executable(*entry, program), runs) << entry->executable << " " << program;
  }

  const pid_t gone = wanted.pid();
  for (Child* child : {&lookalike, &other_folder, &wanted}) stop(*child);
  EXPECT_FALSE(find_process(original, ::geteuid()));
  EXPECT_FALSE(process_entry(gone));
}

TEST_F(ProcessList, TellsUsersApart) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
  std::error_code ec;
  auto nobody = identity::credentials_of_uid(*identity::uid_of_user_name("nobody"), ec);
  ASSERT_TRUE(nobody);

  Child as_nobody = start(original, *nobody);
  EXPECT_FALSE(find_process(original, 0));
  EXPECT_EQ(find_process(original, nobody->uid), as_nobody.pid());

  Child as_root = start(original);
  EXPECT_EQ(find_process(original, 0), as_root.pid());
  EXPECT_EQ(find_process(original, nobody->uid), as_nobody.pid());
  EXPECT_EQ(processes_of(original).size(), 2u);
  stop(as_nobody);
  stop(as_root);
}

TEST(RunningProcesses, IncludesThisProcess) {
  auto all = running_processes();
  auto self = std::find_if(all.begin(), all.end(), [](const ProcessEntry& e) { return e.pid == ::getpid(); });
  ASSERT_NE(self, all.end());
  EXPECT_EQ(self->executable, fs::read_symlink("/proc/self/exe"));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; }));
}

}  // namespace
}  // namespace platform::process
