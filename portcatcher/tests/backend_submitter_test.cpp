// Whose document a job is: only a user the scheduler checked as it took the job. A job taken
// without that check (a printer or a class without our policy) is cancelled, and what the
// earlier hold message advised (set the policy, then release the job) delivers nothing.

#include <functional>

#include "portcatcher/tests/backend_fixture.h"

namespace portcatcher::testing {
namespace {

class SubmitterTest : public TwoUserBackendTest {
 protected:
  // Puts the printer into the class "labs" (taking jobs under the policy `policy`).
  void make_class(const std::string& policy) {
    auto made = cupsd_.client({"lpadmin", "-p", "office", "-c", "labs"});
    ASSERT_EQ(made.code, 0) << made.output;
    for (const auto& command :
         std::vector<std::vector<std::string>>{{"cupsenable", "labs"},
                                               {"cupsaccept", "labs"},
                                               {"lpadmin", "-p", "labs", "-o", "printer-op-policy=" + policy}}) {
      auto done = cupsd_.client(command);
      ASSERT_EQ(done.code, 0) << command[0] << ": " << done.output;
    }
  }
};

TEST_F(SubmitterTest, AJobTakenWithoutCheckingItsUserIsCancelledAndAReleaseDeliversNothing) {
  struct Case {
    const char* what;
    std::string destination;
    std::function<void()> arrange;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a printer without the policy", "office",
       [&] {
         ASSERT_EQ(cupsd_.client({"lpadmin", "-p", "office", "-o", "printer-op-policy=default"}).code, 0);
       },
       "lpadmin -p office -o printer-op-policy=pellanor; then print the document again."},
      {"a class without the policy", "labs", [&] { make_class("default"); },
       "lpadmin -p labs -o printer-op-policy=pellanor; then print the document again."},
  };
  const fs::path file = document("forged.txt", "alice's document");
  for (const auto& c : cases) {
    c.arrange();
    const std::uint32_t id = submit({"lp", "-U", bob_->user_name, "-d", c.destination, file.string()}, user_);
    ASSERT_NE(id, 0u) << c.what << ": " << last_lp_;
    auto job = settled(id);
    ASSERT_TRUE(job) << c.what << cupsd_.log_tail();
    EXPECT_TRUE(job->finished && !job->held) << c.what << cupsd_.log_tail();
    EXPECT_TRUE(log_has(c.line)) << c.what << cupsd_.log_tail();
    // The scheduler's log quotes the line's quotes.
    EXPECT_TRUE(log_has(std::string(c.destination == "labs" ? "The class" : "The printer") + " \\\"" + c.destination +
                        "\\\" does not use the CUPS policy"))
        << c.what;
    EXPECT_FALSE(log_has("releases the job")) << c.what;

    // What the earlier message advised: set the policy, release the job.
    cupsd_.client({"lpadmin", "-p", c.destination, "-o", "printer-op-policy=pellanor"});
    cupsd_.client({"lp", "-i", std::to_string(id), "-H", "resume"});
    settled(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(bobs_jobs().empty()) << c.what;
    EXPECT_TRUE(jobs().empty()) << c.what;
  }
}

// The scheduler checked the user at the class: the job prints as that user's, whichever
// printer of the class prints it.
TEST_F(SubmitterTest, AJobToAClassWithThePolicyBecomesItsUsersJob) {
  make_class("pellanor");
  const std::uint32_t id = submit({"lp", "-d", "labs", document("class.txt", "through the class").string()}, user_);
  ASSERT_NE(id, 0u) << last_lp_;
  auto stored = only_job_of(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(read_file(stored->temp_file), "through the class");
  EXPECT_TRUE(bobs_jobs().empty());
  // Another user's name is refused at the class as at the printer.
  EXPECT_EQ(submit({"lp", "-U", bob_->user_name, "-d", "labs", document("f.txt", "x").string()}, user_), 0u);
}

// A destination that asks clients for the user to hand on takes the authenticated user from
// the client itself: that proves nothing.
TEST_F(SubmitterTest, AUserHandedOnByTheClientIsNoProof) {
  ASSERT_EQ(cupsd_.client({"lpadmin", "-p", "office", "-o", "auth-info-required=username,password"}).code, 0);
  Run run = start_backend(90, "Forged", bob_->user_name);
  auto [code, errors] = finish(run);
  EXPECT_EQ(code, 5) << errors;  // CUPS_BACKEND_CANCEL
  EXPECT_NE(errors.find("asks clients for the user to hand on"), std::string::npos) << errors;
  EXPECT_TRUE(bobs_jobs().empty());
}

}  // namespace
}  // namespace portcatcher::testing
