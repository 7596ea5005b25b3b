// Jobs sent by the task manager arrive at Debian's BSD lpd byte for byte: the control file as
// built, the data file as submitted, for the print formats, banner and copies that matter.
#include "common/status_messages.h"
#include "jobwarden/lpd/control_file_builder.h"
#include "jobwarden/lpd/reserved_port_sender.h"
#include "jobwarden/tests/lpd/lpd_fixture.h"
#include "jobwarden/tests/lpd/private_lpd.h"

namespace jobwarden::testing {

namespace msg = pellanor::common::msg;

namespace {

struct SubmittedBy {
  std::string user, host;
};

TEST_F(LpdSessionTest, JobsArriveAtARealLpdByteExact) {
  PrivateLpd lpd;
  ASSERT_TRUE(lpd.ok());
  struct Case {
    const char* options;
    std::uint32_t copies;
    std::string lines;  // after the H and P lines; %d is the data file's name
  };
  const std::string base = "LPDAN_queue_name=lp;LPDAN_relax_af_inet=no;";
  const Case cases[] = {
      {"LPDAN_print_format=postscript", 1, "Jreport.ps\nNreport.ps\nodf\nUdf\n"},
      {"LPDAN_print_format=Formatted;AN_print_banner=yes;AN_banner_class=acct", 2,
       "Jreport.ps\nNreport.ps\nCacct\nLUSER\nfdf\nfdf\nUdf\n"},
      {"LPDAN_print_format=preformatted;LPDAN_job_as_title=yes;AN_indent_count=8x;AN_email=", 1,
       "Jreport.ps\nNreport.ps\nI8\nTreport.ps\nldf\nUdf\n"},
  };
  std::uint32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    add_lpd_destination(id, 10 + id, lpd.port(), base + c.options);
    add_queue(100 + id, {id});
    user_key("Queues\\" + hex8(100 + id)).set_dword("CopyCount", c.copies);
    ++id;
  }
  std::vector<std::uint32_t> jobs;
  std::vector<std::string> payloads;
  for (std::uint32_t q = 1; q < id; ++q) {
    payloads.push_back("%!PS\n% job " + std::to_string(q) + "\n" + std::string(5000 * q, 'z') + "\nshowpage\n");
    jobs.push_back(submit_bytes(100 + q, payloads.back(), "report.ps"));
  }
  start_lpd_app();
  for (std::uint32_t job : jobs) {
    ASSERT_TRUE(run_until_final(job, 30));
    EXPECT_EQ(state(job), kPrinted) << ::testing::PrintToString(history(job));
  }
  const auto control_files = lpd.files("cfA");
  const auto data_files = lpd.files("dfA");
  ASSERT_EQ(control_files.size(), jobs.size());
  ASSERT_EQ(data_files.size(), jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(cases[i].options);
    // The data file that holds this job's bytes, and the control file of the same job number.
    // The server names its spool files after the connecting host; the control file keeps the
    // names the task manager gave.
    std::string number;
    for (const auto& [name, bytes] : data_files)
      if (bytes == payloads[i]) number = name.substr(3, 3);
    ASSERT_FALSE(number.empty()) << "no data file holds the job's bytes";
    std::string control_name;
    for (const auto& [name, bytes] : control_files)
      if (name.substr(3, 3) == number) control_name = name;
    ASSERT_FALSE(control_name.empty());
    // From a reserved port the control file names the task manager's user and this machine.
    const LpdSender sender = reserved_port_sender();
    const SubmittedBy by{sender.user, sender.host};
    const std::string data_name = "dfA" + number + ControlFileBuilder::name_part(by.host);
    std::string expected = "H" + by.host.substr(0, 31) + "\nP" + by.user + "\n";
    for (std::size_t at = 0; at < cases[i].lines.size(); ++at) {
      if (cases[i].lines.compare(at, 2, "df") == 0 &&
          (at + 2 == cases[i].lines.size() || cases[i].lines[at + 2] == '\n')) {
        expected += data_name;
        ++at;
      } else if (cases[i].lines.compare(at, 4, "USER") == 0) {
        expected += by.user;
        at += 3;
      } else {
        expected += cases[i].lines[at];
      }
    }
    EXPECT_EQ(control_files.at(control_name), expected);
  }
}

// Without waiting for the data file's acknowledgement the task manager still lets the server
// write it: BSD lpd keeps both files of every job.
TEST_F(LpdSessionTest, ARealLpdKeepsBothFilesWithoutADataFileAcknowledgement) {
  PrivateLpd lpd;
  ASSERT_TRUE(lpd.ok());
  add_lpd_destination(
      1, 11, lpd.port(),
      "LPDAN_queue_name=lp;LPDAN_relax_af_inet=no;LPDAN_print_format=postscript;LPDAN_data_file_ack=no");
  add_queue(100, {1});
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < 3; ++i) jobs.push_back(submit_bytes(100, "%!PS\n" + std::string(20000 + i, 'q') + "\n"));
  start_lpd_app();
  for (std::uint32_t job : jobs) {
    ASSERT_TRUE(run_until_final(job, 30))
        << ::testing::PrintToString(codes(job)) << ::testing::PrintToString(texts(job, msg::kNegativeAcknowledgement));
    EXPECT_EQ(state(job), kPrinted) << ::testing::PrintToString(history(job));
  }
  EXPECT_EQ(lpd.files("cfA").size(), jobs.size());
  EXPECT_EQ(lpd.files("dfA").size(), jobs.size());
}

}  // namespace
}  // namespace jobwarden::testing
