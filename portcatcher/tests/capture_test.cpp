// Documents captured as the printing user: the job of the mapped queue, and every way a
// document can fail, each ending with the spooler's job held and nothing lost.

#include <csignal>
#include <cstring>

#include <sys/resource.h>

#include "platform/identity/sid.h"
#include "portcatcher/tests/monitor_fixture.h"

namespace portcatcher::testing {
namespace {

using CaptureTest = MonitorTest;

TEST_F(CaptureTest, ADocumentBecomesAJobOfTheMappedQueue) {
  const std::string data = sample(100000);
  print("Quarterly Report - Final.doc", data, 3000);
  auto stored = jobs();
  ASSERT_EQ(stored.size(), 1u) << (boxes_->boxes().empty() ? "" : boxes_->boxes()[0].text);
  EXPECT_EQ(stored[0].name, "Quarterly Report - Final.doc");
  EXPECT_EQ(stored[0].queue, kQueue);
  EXPECT_EQ(stored[0].user_name, user_->user_name);
  EXPECT_EQ(read_file(stored[0].temp_file), data);
  EXPECT_EQ(spooler_->controls(), std::vector<JobControl>{JobControl::Delete});
  EXPECT_TRUE(temporary_files().empty());
  // (Spoolcore may tell that it cannot start the task manager here: this process is root
  // acting as the user, not the user's own process.)
  for (const auto& box : boxes_->boxes())
    if (box.caption == "Pellanor") ADD_FAILURE() << box.text;
}

TEST_F(CaptureTest, TheSpoolFileIsTheUsersOwnInAPrivateFolder) {
  AsUser as(*user_);
  PortHandle first = start("Report one.doc", 7);
  PortHandle busy = nullptr;
  ASSERT_NE(first, nullptr);
  // A second document on the same port while one is in progress is refused.
  DOC_INFO_1 info{"Report two.doc", nullptr, nullptr};
  EXPECT_FALSE(table_->pfnStartDocPort(first, kPrinter, 8, 1, &info));

  auto files = temporary_files();
  ASSERT_EQ(files.size(), 2u);  // the folder and the file
  struct stat folder {
  }, file{};
  ASSERT_EQ(::stat(files[0].c_str(), &folder), 0);
  ASSERT_EQ(::stat(files[1].c_str(), &file), 0);
  EXPECT_EQ(files[1].filename(), "Report.tmp");
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  EXPECT_EQ(file.st_uid, user_->uid);
  EXPECT_TRUE(table_->pfnEndDocPort(first));
  EXPECT_TRUE(table_->pfnClosePort(first));
  (void)busy;
}

struct RefusedDocument {
  std::string what;
  const char* document_name;
  std::string printer;
};

TEST_F(CaptureTest, DocumentsThatCannotBeCapturedAreHeld) {
  const std::vector<RefusedDocument> cases = {
      {"invalid UTF-8 in the document's name", "Caf\xE9 menu", kPrinter},
      {"a printer name of 300 characters", "Report", std::string(300, 'p')},
      {"invalid UTF-8 in the printer's name", "Report", "Office \xFF"},
  };
  AsUser as(*user_);
  std::uint32_t job = 20;
  for (const auto& c : cases) {
    boxes_->clear();
    EXPECT_EQ(start(c.document_name, ++job, c.printer.c_str()), nullptr) << c.what;
    EXPECT_EQ(boxes_->boxes().size(), 1u) << c.what;
    auto controls = spooler_->controls();
    ASSERT_GE(controls.size(), 2u);
    EXPECT_EQ(controls.back(), JobControl::Pause) << c.what;
  }
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(CaptureTest, TheLocalSystemAccountsDocumentsAreRefused) {
  PortHandle port = start("As root");
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(spooler_->controls(), (std::vector<JobControl>{JobControl::Restart, JobControl::Pause}));
  EXPECT_TRUE(has_box_containing("local system account"));
}

TEST_F(CaptureTest, AnUnmappedPrinterHoldsTheJobAndKeepsNoFile) {
  map_printer(kPrinter, 0);
  print("Letter", "data");
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(spooler_->controls(), std::vector<JobControl>{JobControl::Pause});
  EXPECT_TRUE(has_box_containing("This port is not properly mapped, please run the 'Setup Printer' wizard"));
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(CaptureTest, ASubmissionSpoolcoreRefusesHoldsTheJob) {
  map_printer(kPrinter, 0x1234);  // a queue that does not exist
  print("Letter", "data");
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(spooler_->controls(), std::vector<JobControl>{JobControl::Pause});
  EXPECT_TRUE(has_box_containing("could not be added"));
  EXPECT_TRUE(temporary_files().empty());
}

// The spooler's job keeps the whole document: the part written before the disk was full goes,
// and leaves its room for the release.
TEST_F(CaptureTest, AFailedWriteSubmitsNothingAndRemovesThePartialCopy) {
  AsUser as(*user_);
  PortHandle port = start("Big report");
  ASSERT_NE(port, nullptr);
  const std::string data = sample(8192);
  // A disk that is full after 4096 bytes: the file size limit makes writes past it fail.
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  uint32_t written = 1;
  EXPECT_TRUE(table_->pfnWritePort(port, reinterpret_cast<const uint8_t*>(data.data()), 4096, &written));
  EXPECT_EQ(written, 4096u);
  EXPECT_TRUE(table_->pfnWritePort(port, reinterpret_cast<const uint8_t*>(data.data() + 4096), 4096, &written));
  EXPECT_EQ(written, 0u);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(table_->pfnWritePort(port, reinterpret_cast<const uint8_t*>(data.data()), 10, &written));
  const auto files = temporary_files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(table_->pfnEndDocPort(port));
  EXPECT_TRUE(table_->pfnClosePort(port));

  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(spooler_->controls(), (std::vector<JobControl>{JobControl::Restart, JobControl::Pause, JobControl::Pause}));
  auto boxes = boxes_->boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(files[1].string()), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("held with the whole document"), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(CaptureTest, ADocumentTakenWithoutAFileHoldsTheJob) {
  AsUser as(*user_);
  ::setenv("TMPDIR", "/nonexistent-folder", 1);
  InitializePrintMonitor(kTestRoot);
  // The spooler does not know this printer, so the job cannot be held at the start: the
  // document is taken and dropped, and its end asks again.
  PortHandle port = start("Lost", 31, "Unknown Printer");
  ASSERT_NE(port, nullptr);
  uint32_t written = 0;
  EXPECT_TRUE(table_->pfnWritePort(port, reinterpret_cast<const uint8_t*>("abc"), 3, &written));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(table_->pfnEndDocPort(port));
  EXPECT_TRUE(table_->pfnClosePort(port));
  EXPECT_EQ(spooler_->controls(), (std::vector<JobControl>{JobControl::Restart, JobControl::Pause, JobControl::Pause}));
  EXPECT_TRUE(jobs().empty());
}

}  // namespace
}  // namespace portcatcher::testing
