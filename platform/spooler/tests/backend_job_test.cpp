// A backend's command line and environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/spooler/backend_job.h"

namespace platform::spooler {
namespace {

// Each case is a whole argv, program name included, with whether backend_job_of must accept it;
// the count passed is always the vector's size.
struct ArgvCase {
  std::vector<const char*> argv;
  bool valid;
};

TEST(BackendJobTest, OnlyTheArgumentsOfAJobAreAccepted) {
  // The refused cases are one argument, five, eight (one past the file), a job id with a
  // non-digit, a zero id and an id of 4294967296, one past the 32-bit range; six and seven
  // arguments are valid.
  const std::vector<ArgvCase> cases = {
      {{"pellanor"}, false},
      {{"pellanor", "7", "ann", "title", "1"}, false},
      {{"pellanor", "7", "ann", "title", "1", "", "/f", "extra"}, false},
      {{"pellanor", "x7", "ann", "title", "1", ""}, false},
      {{"pellanor", "0", "ann", "title", "1", ""}, false},
      {{"pellanor", "4294967296", "ann", "title", "1", ""}, false},
      {{"pellanor", "7", "ann", "title", "1", ""}, true},
      {{"pellanor", "7", "ann", "title", "1", "", "/f"}, true},
  };
  for (const auto& c : cases) {
    std::string error;
    auto job = backend_job_of(static_cast<int>(c.argv.size()), c.argv.data(), error);
    // 1 % size picks the job id, argv[1], where there is one, and argv[0] for the one-argument
    // case, so the index never runs past the end.
    EXPECT_EQ(job.has_value(), c.valid) << c.argv.size() << " " << c.argv[1 % c.argv.size()];
    // The error text must be set exactly when the job is refused.
    EXPECT_EQ(error.empty(), c.valid);
  }
}

// Filters made the copies of a job whose data comes on standard input; a file (raw data)
// leaves them to the backend.
TEST(BackendJobTest, OnlyAJobHandedOverAsAFileLeavesTheCopiesToTheBackend) {
  // Both ask for 3 copies and differ only in the seventh argument, the file.
  const char* filtered[] = {"pellanor", "7", "ann", "title", "3", ""};
  const char* raw[] = {"pellanor", "7", "ann", "title", "3", "", "/f"};
  std::string error;
  // Six arguments mean data on standard input, so copies is 1 whatever argv[4] says; seven keep
  // the 3.
  EXPECT_EQ(backend_job_of(6, filtered, error)->copies, 1u);
  EXPECT_EQ(backend_job_of(7, raw, error)->copies, 3u);
  // A copy count of 0 is refused even for a filtered job, whose copies would be 1 anyway.
  const char* bad[] = {"pellanor", "7", "ann", "title", "0", ""};
  EXPECT_FALSE(backend_job_of(6, bad, error));
}

TEST(BackendJobTest, ThePrinterGoesByItsDescriptionElseItsQueue) {
  ::setenv("PRINTER", "office", 1);
  ::setenv("PRINTER_INFO", "Office Printer", 1);
  ::setenv("DEVICE_URI", "pellanor:/Pella", 1);
  // argv[5] holds the job's options and argv[6] its file.
  const char* argv[] = {"pellanor", "12", "ann", "Report", "1", "opt=1", "/var/spool/d1"};
  std::string error;
  auto job = backend_job_of(7, argv, error);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->job_id, 12u);
  EXPECT_EQ(job->user, "ann");
  EXPECT_EQ(job->title, "Report");
  EXPECT_EQ(job->file, std::filesystem::path("/var/spool/d1"));
  EXPECT_EQ(job->device_uri, "pellanor:/Pella");
  EXPECT_EQ(job->printer_name(), "Office Printer");
  ::setenv("PRINTER_INFO", "", 1);
  // An empty PRINTER_INFO counts as none, so the queue name is used; passing 6 drops argv[6], so
  // there is no file.
  EXPECT_EQ(backend_job_of(6, argv, error)->printer_name(), "office");
  EXPECT_FALSE(backend_job_of(6, argv, error)->file);
  // The variables are removed so that later tests in this process do not see them.
  for (const char* name : {"PRINTER", "PRINTER_INFO", "DEVICE_URI"}) ::unsetenv(name);
}

}  // namespace
}  // namespace platform::spooler
