// The real window on a real X display (Xvfb, started by on_display.sh with a stand-alone tray
// host): the icon sits in the notification area, a single click on it opens the status window,
// a job that pushjob submits appears in the list, the status bar shows a decoded line, and a
// picture of the screen with three queues and five jobs is written to the build folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTreeWidget>

#include <cstdlib>
#include <string>

#include "common/status_messages.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tests/library_fixture.h"
#include "deskpane/tests/status_window_probe.h"
#include "deskpane/tray/tray_host.h"
#include "platform/msgbox/msgbox.h"
#include "platform/process/spawn.h"

extern char** environ;

namespace deskpane {
namespace {

using namespace probe;
namespace fs = std::filesystem;
namespace msg = pellanor::common::msg;

class DisplayTest : public testing::LibraryTest {
 protected:
  // Lets the event loop run until `done` or 20 seconds have passed.
  template <class Done>
  static bool run_until(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
  }

  int submit_with_pushjob(const std::string& queue, const fs::path& file) {
    platform::process::SpawnOptions options;
    options.argv = {PUSHJOB_PROGRAM, queue, file.string()};
    for (char** entry = environ; *entry; ++entry) options.environment.emplace_back(*entry);
    std::error_code ec;
    auto child = platform::process::spawn(options, ec);
    if (!child) return -1;
    const auto status = child->wait(ec);
    return status ? status->code : -1;
  }
};

TEST_F(DisplayTest, TheStatusWindowShowsQueuesJobsAndAStatusLine) {
  auto boxes = std::make_shared<platform::msgbox::RecordingProvider>();
  platform::msgbox::set_provider(boxes);
  const std::uint32_t host = add_host("laserjet.example.net", "192.0.2.7");
  char destinations[16];
  std::snprintf(destinations, sizeof destinations, "%08X", add_destination("raw at laserjet", host));
  const std::uint32_t office = add_queue("Office", destinations);
  add_queue("Lab");
  add_queue("Reception");
  add_job(office, "Quarterly report.pdf", QSA_PROGRESS_SUCCEEDED);
  const std::uint32_t letter = add_job(office, "Letter to Ms Adler.txt");
  qsaSetJobStatus(letter, 0, StatusCategory::Information, msg::kPrintFileOpened, "/var/spool/pellanor/letter.txt");
  qsaSetJobStatus(letter, 0, StatusCategory::Progress, QSA_PROGRESS_TRANSFORMED, nullptr);
  qsaSetJobStatus(letter, host, StatusCategory::Information, msg::kPrinterStatus,
                  "STATUS\r\nEND\r\nNAME=letter\r\nPAGES=2");
  const std::uint32_t failed = add_job(office, "Invoice 2291.pdf", QSA_PROGRESS_FAILED);
  qsaSetJobStatus(failed, host, StatusCategory::Warning, msg::kHostSuspended, "laserjet.example.net");
  add_job(office, "Draft.odt", QSA_PROGRESS_CANCELLED);

  std::error_code ec;
  auto pump = MessagePump::create(ec);
  ASSERT_TRUE(pump) << ec.message();
  TcvnObjectMgr cache;
  TfrmQSAStatus window(cache, *pump, {});
  TfrmParent tray(window);
  ASSERT_TRUE(run_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) << "the tray host is not running";
  tray.Start();
  EXPECT_TRUE(tray.icon().isVisible());
  EXPECT_TRUE(run_until([&] { return !tray.icon().geometry().isEmpty(); })) << "the icon was not embedded";
  EXPECT_FALSE(window.isVisible()) << "with a notification area the window starts hidden";

  // A single click on the icon opens the window.
  emit tray.icon().activated(QSystemTrayIcon::Trigger);
  ASSERT_TRUE(run_until([&] { return window.isVisible(); }));
  window.move(16, 16);
  window.resize(990, 420);
  queue_tree(window)->setCurrentItem(queue_tree(window)->topLevelItem(0));
  EXPECT_EQ(job_count(window), 4);

  // A job submitted by another program appears after its broadcast, at the next tick.
  const fs::path file = root_ / "Meeting notes.txt";
  std::ofstream(file) << "Agenda\n";
  ASSERT_EQ(submit_with_pushjob("Office", file), 0);
  ASSERT_TRUE(run_until([&] { return job_count(window) == 5; }));

  // The status bar decodes the clicked job's history.
  const std::optional<int> row = row_of(window, "Letter to Ms Adler.txt");
  ASSERT_TRUE(row.has_value());
  click_job(window, *row);
  EXPECT_EQ(status_panel(window, 0), "Job Printing");
  EXPECT_EQ(status_panel(window, 1), "Information: \"Jet printer status received: End of Job, PAGES=2\"");

  QElapsedTimer painting;  // a second for the window to finish painting before the picture
  painting.start();
  while (painting.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
  const std::string path = SCREENSHOT_PATH;
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
  std::printf("screenshot: %s\n", path.c_str());
  platform::msgbox::set_provider(nullptr);
}

}  // namespace
}  // namespace deskpane
