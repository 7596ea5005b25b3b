// The job properties dialog and the SLP picker on a real X display (Xvfb, started by
// on_display.sh), with a picture of each written to the build folder: the properties of a job
// whose history ran on two hosts, and the picker with three candidates, one selected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <filesystem>
#include <string>

#include "common/status_messages.h"
#include "deskpane/cache/object_manager.h"
#include "deskpane/job_properties/job_properties.h"
#include "deskpane/slp_picker/slp_picker.h"
#include "deskpane/tests/library_fixture.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {
namespace {

namespace fs = std::filesystem;
namespace keys = spoolcore::store_keys;
namespace msg = pellanor::common::msg;
namespace reg = platform::registry;

class DialogsOnDisplay : public testing::LibraryTest {
 protected:
  // Pumps the event loop for 800 ms, in slices of at most 50 ms each, so that the windows are
  // painted before a picture is taken.
  static void settle() {
    QElapsedTimer painting;  // time for the window manager-less display to paint
    painting.start();
    while (painting.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  static void screenshot(QWidget& window, const std::string& name) {
    settle();
    // Grabs a region of the whole screen (window 0) that reaches 8 pixels past the frame on each
    // side, so a dialog moved to (40, 40) is captured from (32, 32).
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
        0, window.x() - 8, window.y() - 8, window.frameGeometry().width() + 16, window.frameGeometry().height() + 16);
    const fs::path path = fs::path(SCREENSHOT_FOLDER) / name;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    std::printf("screenshot: %s\n", path.string().c_str());
  }
};

TEST_F(DialogsOnDisplay, PropertiesWithAHistoryOfTwoHosts) {
  // Pictures need a real display, so the test stops here under the offscreen platform.
  ASSERT_NE(QGuiApplication::platformName(), "offscreen");
  const std::uint32_t laser = add_host("laser", "laser.example.net");
  const std::uint32_t backup = add_host("backup", "backup.example.net");
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t job = add_job(queue, "Quarterly report.pdf");
  // Laser starts, warns and then fails, and backup then starts, opens the print file and succeeds,
  // so the history holds entries from both hosts in that order.
  qsaSetJobStatus(job, laser, StatusCategory::Progress, QSA_PROGRESS_STARTED, nullptr);
  qsaSetJobStatus(job, laser, StatusCategory::Warning, msg::kNegativeAcknowledgement, "NAK\r\nqueue full");
  qsaSetJobStatus(job, laser, StatusCategory::Progress, QSA_PROGRESS_FAILED, nullptr);
  qsaSetJobStatus(job, backup, StatusCategory::Progress, QSA_PROGRESS_STARTED, nullptr);
  qsaSetJobStatus(job, backup, StatusCategory::Information, msg::kPrintFileOpened, "/var/spool/pellanor/job.prn");
  qsaSetJobStatus(job, backup, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  TcvnObjectMgr cache;
  TfrmJobProps dialog(cache, job);
  // The dialog lives on the stack, and deleting it on close would free it a second time at the end
  // of the test.
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.move(40, 40);
  dialog.show();
  // Switches to the second tab so that the picture shows it.
  dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
  QTreeWidget* tree = dialog.status_tree();
  // The expectations check only rows 1 and 2, which hold laser and backup in the order their
  // history was written.
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "laser");
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "backup");
  screenshot(dialog, "deskpane-job-properties.png");
}

TEST_F(DialogsOnDisplay, PickerWithThreeCandidates) {
  ASSERT_NE(QGuiApplication::platformName(), "offscreen");
  const std::uint32_t job = add_job(add_queue("Nearby", "", "", 1), "Site plan.pdf");
  reg::RegKey key;
  ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
            reg::Status::Ok);
  // There are three semicolon-separated entries, so the picker is expected to list three
  // candidates.
  key.set_string(keys::kDynaDest, "laser.example.net:raw;color.example.net:pcl;plotter.example.net:ps");
  // Only color.example.net gets attributes, and the comma inside the parentheses of the location
  // stays part of its value.
  key.set_string(keys::kDynaDestAttrs,
                 "color.example.net:pcl:(location=2nd floor, room 12),(color-supported=true),(media=A4);");
  // Message boxes go to a recording provider rather than the display, and the provider is cleared
  // only after the picker is gone.
  auto boxes = std::make_shared<platform::msgbox::RecordingProvider>();
  platform::msgbox::set_provider(boxes);
  {
    // The inner block destroys the picker while the recording provider is still set.
    TfrmSlpPicker picker(job, 0);
    ASSERT_TRUE(picker.load_job());
    picker.move(40, 40);
    picker.show();
    settle();
    ASSERT_EQ(picker.destinations()->count(), 3);
    picker.destinations()->setCurrentRow(1);
    // Selecting row 1, the color.example.net candidate, fills the property grid with its
    // attributes, and cell (1, 1) holds the location value.
    EXPECT_EQ(picker.property_grid()->item(1, 1)->text(), "2nd floor, room 12");
    screenshot(picker, "deskpane-slp-picker.png");
  }
  platform::msgbox::set_provider(nullptr);
}

}  // namespace
}  // namespace deskpane
