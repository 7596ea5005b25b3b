// The spooler against a private CUPS scheduler: printers by description or queue name, a
// job's user and title, holding, releasing and deleting it; and the backend's own job.

#include <gtest/gtest.h>

#include <string>

#include "platform/spooler/backend_job.h"
#include "platform/spooler/cups_spooler.h"
#include "testing/private_cupsd.h"

namespace platform::spooler {
namespace {

// A private scheduler with two printers: front, whose description holds blanks, and plain, which
// has none.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(cupsd_.start({}, {}, error)) << error;
    ::setenv("CUPS_SERVER", cupsd_.socket().c_str(), 1);
    add_printer("front", "Front Office 2", "copyto:/tmp");
    add_printer("plain", "", "copyto:/tmp");
  }
  void TearDown() override {
    // set_spooler(nullptr) drops any default made during the test, so the next test's default is
    // made for its own scheduler.
    set_spooler(nullptr);
    ::unsetenv("CUPS_SERVER");
  }

  // A printer that accepts jobs but does not print them yet, so they stay to be looked at.
  void add_printer(const std::string& queue, const std::string& description, const std::string& uri) {
    std::vector<std::string> argv{"lpadmin", "-p", queue, "-v", uri};
    // -D is passed only for a non-empty description, so plain has no printer-info at all.
    if (!description.empty()) argv.insert(argv.end(), {"-D", description});
    auto added = cupsd_.client(argv);
    ASSERT_EQ(added.code, 0) << added.output;
    // Only accepting is turned on; the printer is not enabled, so printed jobs stay queued.
    ASSERT_EQ(cupsd_.client({"cupsaccept", queue}).code, 0);
  }

  // Prints /etc/hostname under the given title and returns the job id that lp reports.
  std::uint32_t print(const std::string& queue, const std::string& title) {
    auto printed = cupsd_.client({"lp", "-d", queue, "-t", title, "/etc/hostname"});
    EXPECT_EQ(printed.code, 0) << printed.output;
    // "request id is front-3 (1 file(s))"
    auto dash = printed.output.find('-', printed.output.find(queue));
    return static_cast<std::uint32_t>(std::stoul(printed.output.substr(dash + 1)));
  }

  testing::PrivateCupsd cupsd_;
  CupsSpooler spooler_;
};

TEST_F(SpoolerTest, PrintersGoByTheirDescriptionElseTheirQueueName) {
  std::error_code ec;
  auto printers = spooler_.printers(ec);
  ASSERT_FALSE(ec) << ec.message();
  // Only the two printers made in SetUp exist.
  ASSERT_EQ(printers.size(), 2u);
  // The description and the queue name both find front, and its name is the description either
  // way.
  for (const char* name : {"Front Office 2", "front"}) {
    auto found = find_printer(spooler_, name, ec);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->queue, "front");
    EXPECT_EQ(found->device_uri, "copyto:/tmp");
    EXPECT_EQ(printer_name_of(*found), "Front Office 2");
  }
  auto plain = find_printer(spooler_, "plain", ec);
  ASSERT_TRUE(plain);
  EXPECT_EQ(printer_name_of(*plain), "plain");
  // A name must match whole: a prefix of the description finds nothing.
  EXPECT_FALSE(find_printer(spooler_, "Front Office", ec));
}

TEST_F(SpoolerTest, JobsAreHeldReleasedAndDeleted) {
  const std::uint32_t id = print("front", "Quarterly Report");
  std::error_code ec;
  auto job = spooler_.job(id, ec);
  ASSERT_TRUE(job) << ec.message();
  EXPECT_EQ(job->queue, "front");
  // The test prints as root, so CUPS records root as the user.
  EXPECT_EQ(job->user, "root");
  EXPECT_EQ(job->title, "Quarterly Report");
  EXPECT_FALSE(job->held);

  // A job may be named through its printer's description or its queue name alike.
  EXPECT_FALSE(spooler_.set_job("Front Office 2", id, JobControl::Pause));
  EXPECT_TRUE(spooler_.job(id, ec)->held);
  EXPECT_FALSE(spooler_.set_job("front", id, JobControl::Resume));
  EXPECT_FALSE(spooler_.job(id, ec)->held);
  EXPECT_FALSE(spooler_.set_job("front", id, JobControl::Delete));
  auto gone = spooler_.job(id, ec);
  // After Delete the scheduler may still report the job as finished, or not at all.
  EXPECT_TRUE(!gone || gone->finished);

  // An unknown printer and a printer the job does not belong to both give
  // no_such_file_or_directory, and the job is left unheld.
  EXPECT_EQ(spooler_.set_job("no such printer", id, JobControl::Pause), std::errc::no_such_file_or_directory);
  const std::uint32_t other = print("front", "Another");
  EXPECT_EQ(spooler_.set_job("plain", other, JobControl::Pause), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(spooler_.job(other, ec)->held);
  // An id with no job gives nullopt and sets ec.
  EXPECT_FALSE(spooler_.job(999999, ec));
  EXPECT_TRUE(ec);
}

TEST_F(SpoolerTest, InsideABackendItsOwnJobGoesToTheBackend) {
  const std::uint32_t other = print("front", "someone else's");
  std::error_code ec;
  // Opens the channel for job 4242 as a backend would; the default spooler made next sends that
  // job's controls there.
  auto controls = OwnJobControls::open(4242, ec);
  ASSERT_TRUE(controls) << ec.message();
  set_spooler(nullptr);  // the default is made anew and finds the channel
  auto spooler = current_spooler();
  EXPECT_FALSE(spooler->set_job("anything", 4242, JobControl::Restart));
  EXPECT_FALSE(spooler->set_job("anything", 4242, JobControl::Pause));
  // Controls of job 4242 reach the channel whatever the printer name, in the order sent, and take
  // empties it.
  EXPECT_EQ(controls->take(), (std::vector<JobControl>{JobControl::Restart, JobControl::Pause}));
  EXPECT_TRUE(controls->take().empty());

  // Other jobs still go to the scheduler.
  EXPECT_FALSE(spooler->set_job("front", other, JobControl::Pause));
  EXPECT_TRUE(spooler_.job(other, ec)->held);
  EXPECT_TRUE(controls->take().empty());
}

}  // namespace
}  // namespace platform::spooler
