// A job of a dynamic queue reaches Debian's BSD lpd once the user picked its printer among
// the published ones, as the management program's picker answers.
#include "jobwarden/tests/lpd/lpd_fixture.h"
#include "jobwarden/tests/lpd/private_lpd.h"
#include "jobwarden/tests/slp/slp_fixture.h"
#include "spoolcore/private/slp_pick.h"

namespace jobwarden::testing {
namespace {

// Joins the LPD session fixture with the SLP helpers, so one test can publish items, answer the
// picker and run a real lpd.
class SlpLpdTest : public LpdSessionTest, public SlpFixture {};

TEST_F(SlpLpdTest, APickedPrinterReceivesTheJob) {
  PrivateLpd lpd;
  ASSERT_TRUE(lpd.ok());
  add_lpd_destination(1, 11, lpd.port());
  add_queue(400, {1}, 4, 1);
  const std::string published = "127.0.0.1:lp;printer2.example:pcl";
  // Two published items, so the task manager stores them in the job and prompts for a pick rather
  // than sending at once.
  publish(published, "(127.0.0.1:lp:(color=no),)");
  const std::string payload = "%!PS\n% picked\n" + std::string(20000, 'p') + "\nshowpage\n";
  const std::uint32_t job = submit_bytes(400, payload, "picked.ps");
  slp::CSlpSelection selection(store_);
  start_lpd_app(&selection);
  // Until the pick arrives the job waits: its key holds the published list, and lpd has received
  // nothing.
  ASSERT_TRUE(run_until([&] { return prompts(job) == 1; }));
  EXPECT_EQ(app_->state(), SchedulerState::AwaitingSelection);
  EXPECT_EQ(job_value(job, "DynaDest"), published);
  EXPECT_TRUE(lpd.files("dfA").empty());

  // The pick is written before the message is posted, so the task manager finds it in the job's
  // key when it reads it.
  ASSERT_EQ(spoolcore::slp_pick::write(job, {spoolcore::slp_pick::kPicked, "127.0.0.1 : lp"}),
            platform::registry::Status::Ok);
  post(TM_SLP_SELECTION, 0, job);
  ASSERT_TRUE(run_until_final(job, 30));
  EXPECT_EQ(state(job), kPrinted) << ::testing::PrintToString(history(job));
  const auto data_files = lpd.files("dfA");
  ASSERT_EQ(data_files.size(), 1u);
  // The data file lpd stored must hold the payload byte for byte.
  EXPECT_EQ(data_files.begin()->second, payload);
  EXPECT_EQ(lpd.files("cfA").size(), 1u);
  EXPECT_NE(app_->state(), SchedulerState::AwaitingSelection);
}

}  // namespace
}  // namespace jobwarden::testing
