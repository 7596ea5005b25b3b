// The real jobwarden program on a user's hive that another of the user's processes holds, or
// that is damaged: it does not start, and says so as pellanor-reg says it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "jobwarden/tests/program_fixture.h"
#include "platform/files/unique_fd.h"
#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "testing/hive_faults.h"

namespace jobwarden::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::HeldHiveLock;

class HiveFailureProgramTest : public ProgramTest {
 protected:
  fs::path hive() const {
    return root_->path() / "users" / (platform::identity::sid_of_uid(platform::identity::effective_uid()) + ".hive");
  }
  std::error_code ignored_;
  // What the program said on stderr; it must have ended with exit code 1.
  std::string start_and_read_stderr() {
    const fs::path errors = root_->path() / "stderr";
    {
      platform::files::UniqueFd err(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      platform::process::Child& child = start({}, {}, err.get());
      // A locked hive is waited for at each step before the start gives up.
      std::optional<platform::process::ExitStatus> status;
      eventually([&] { return (status = child.try_wait(ignored_)).has_value(); }, std::chrono::seconds(120));
      EXPECT_TRUE(status && *status == (platform::process::ExitStatus{1, 0}));
    }
    std::ifstream in(errors);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(HiveFailureProgramTest, AHeldOrDamagedHiveIsNamedAsWhatStopsTheStart) {
  const std::string lead =
      "jobwarden: The task manager cannot start: the user's settings (registry hive) cannot be used (";
  {
    platform::testing::DamagedHive damage(hive());
    const std::string said = start_and_read_stderr();
    EXPECT_TRUE(said.starts_with(lead + "the hive file is damaged, unreadable or owned by someone else (" +
                                 hive().string() + ": "))
        << said;
  }
  HeldHiveLock lock(hive(), HeldHiveLock::Holds::Everyone);
  ASSERT_TRUE(lock.held());
  const std::string said = start_and_read_stderr();
  EXPECT_TRUE(said.starts_with(lead + "the hive stayed locked by another process)\n")) << said;
}

}  // namespace
}  // namespace jobwarden::testing
