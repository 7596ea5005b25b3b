// A user who stops the work done in their name (it runs as them) must not keep the shared
// printer from everyone else: the scheduler runs the backend for one job at a time per
// printer, so the next user's job waits until the backend ends.

#include <signal.h>

#include <fstream>

#include "platform/identity/run_as.h"
#include "portcatcher/tests/backend_fixture.h"

namespace portcatcher::testing {
namespace {

// A printer whose filter hands on a document titled "Slow..." in part, and the rest only after
// a pause: so the backend's work waits for data while the test acts.
constexpr const char* kSlowPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SLOW.PPD"
*Manufacturer: "Pellanor Tests"
*Product: "(Slow)"
*ModelName: "Slow"
*ShortNickName: "Slow"
*NickName: "Slow"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "text/plain 0 pellanor-test-slow"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
)PPD";

class StallTest : public TwoUserBackendTest {
 protected:
  void SetUp() override {
    TwoUserBackendTest::SetUp();
    if (HasFatalFailure()) return;
    const fs::path filter = cupsd_.folder() / "bin/filter/pellanor-test-slow";
    // The scheduler ends a job only once its filters have ended too: this one pauses five
    // seconds, then hands on the rest (into nothing, once the backend is gone).
    std::ofstream(filter) << "#!/bin/sh\n"
                             "[ -n \"$6\" ] && exec < \"$6\"\n"
                             "case \"$3\" in Slow*) head -c 70000; sleep 5;; esac\n"
                             "cat\n";
    fs::permissions(filter, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path ppd = root_ / "slow.ppd";
    std::ofstream(ppd) << kSlowPpd;
    auto made = cupsd_.client({"lpadmin", "-p", "office", "-P", ppd.string()});
    ASSERT_EQ(made.code, 0) << made.output;
  }

  // The process that works for the job in its user's name, once there is one.
  pid_t work_of(std::uint32_t id) {
    const std::string started = "[Job " + std::to_string(id) + "] Started backend ";
    for (int i = 0; i < 400; ++i) {
      const std::string log = cupsd_.log();
      if (auto at = log.find(started); at != std::string::npos) {
        const auto pid_at = log.find("(PID ", at);
        const pid_t backend = static_cast<pid_t>(std::stol(log.substr(pid_at + 5)));
        if (pid_t child = child_of(backend); child != 0) return child;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return 0;
  }
};

TEST_F(StallTest, AUserWhoStopsTheWorkInTheirNameDoesNotStallTheNextUsersJob) {
  const std::uint32_t alices = lp(document("slow.txt", std::string(200000, 'a')), "Slow one");
  ASSERT_NE(alices, 0u) << last_lp_;
  const pid_t work = work_of(alices);
  ASSERT_NE(work, 0) << cupsd_.log_tail();
  const std::uint32_t bobs =
      submit({"lp", "-d", "office", "-t", "Bob's", document("bob.txt", "bob's letter").string()}, bob_);
  ASSERT_NE(bobs, 0u) << last_lp_;

  std::error_code ec;
  auto stopped = platform::identity::run_as(
      *user_, [work] { return ::kill(work, SIGSTOP) == 0 ? 0 : 1; }, ec);
  ASSERT_EQ(stopped.value_or(-1), 0) << ec.message();

  auto first = settled(alices);
  ASSERT_TRUE(first) << cupsd_.log_tail();
  EXPECT_TRUE(first->held);
  EXPECT_TRUE(log_has("was stopped: it was ended and the job is held")) << cupsd_.log_tail();
  auto second = settled(bobs);
  ASSERT_TRUE(second) << cupsd_.log_tail();
  EXPECT_TRUE(second->finished && !second->held) << cupsd_.log_tail();
  auto delivered = bobs_jobs();
  ASSERT_EQ(delivered.size(), 1u) << cupsd_.log_tail();
  EXPECT_EQ(read_file(delivered[0].temp_file), "bob's letter");
  EXPECT_TRUE(jobs().empty());
}

}  // namespace
}  // namespace portcatcher::testing
