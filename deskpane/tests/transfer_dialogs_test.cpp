// The export and import commands with the user's answers given by the test, and the real
// export dialog on the offscreen platform.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "deskpane/config_transfer/transfer_dialogs.h"
#include "deskpane/tests/library_fixture.h"

namespace deskpane {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// Answers the transfer commands' prompts itself and gathers every refusal and error into errors_.
// A test can then check both what was stored and what the user would have been told.
class TransferDialogsTest : public testing::LibraryTest {
 protected:
  // Every prompt picks file. The save prompt passes the name to the SaveAttempt and records any
  // refusal it returns, the open prompt returns the name, confirm_import answers agree, and
  // show_error records its text.
  TransferPrompts prompts(const fs::path& file, bool agree) {
    const QString name = QString::fromStdString(file.string());
    return {.save_file =
                [this, name](const SaveAttempt& save) {
                  // A returned text means the write was refused; it is recorded instead of shown,
                  // and no other name is offered.
                  if (const std::optional<QString> refusal = save(name)) errors_.push_back(refusal->toStdString());
                },
            .open_file = [name] { return std::optional<QString>(name); },
            .confirm_import = [agree](const QString&) { return agree; },
            .show_error = [this](const QString& text) { errors_.push_back(text.toStdString()); }};
  }
  // True when the queue key 00000001 under the test product's key opens for reading, the sign that
  // an import stored the file's queue.
  static bool queue_stored() {
    reg::RegKey key;
    return reg::open_key(reg::RootKey::CurrentUser, std::string(testing::kProduct) + "\\Queues\\00000001",
                         reg::Access::Read, key) == reg::Status::Ok;
  }
  // Every message in order, shared by all prompts a test builds, so counts add up across calls
  // within one test.
  std::vector<std::string> errors_;
};

TEST_F(TransferDialogsTest, AnImportHappensOnlyWhenTheUserAgreesAndASoundFileComes) {
  const fs::path file = root_ / "config.reg";
  std::ofstream(file) << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues\\00000001]\r\n"
                         "@=\"Office\"\r\n";
  // Declining still returns true, while cancelling the file choice below returns false; declining
  // stores no queue and shows no error.
  EXPECT_TRUE(import_configuration(prompts(file, false)));
  EXPECT_FALSE(queue_stored());
  EXPECT_TRUE(errors_.empty());

  EXPECT_TRUE(import_configuration(prompts(file, true)));
  EXPECT_TRUE(queue_stored());
  EXPECT_TRUE(errors_.empty());

  // Copies agreeing prompts and replaces only open_file with one that returns no file, as a
  // cancelled choice does.
  TransferPrompts cancelled = prompts(file, true);
  cancelled.open_file = [] { return std::optional<QString>(); };
  EXPECT_FALSE(import_configuration(cancelled));

  std::ofstream(file, std::ios::app) << "\"Port\"=dword:1\r\n";
  EXPECT_TRUE(import_configuration(prompts(file, true)));
  // Exactly one error: the earlier calls left errors_ empty, so this one is the rejected file.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_.front().find("line 5: the value \"Port\" is not part of a configuration"), std::string::npos)
      << errors_.front();
}

TEST_F(TransferDialogsTest, AnExportReplacesTheFileWholeOrReportsWhyNot) {
  add_queue("Office");
  const fs::path file = root_ / "PLConfig.reg";
  // Longer old content in the target means any leftover bytes would show; the checks need the file
  // to start with the export header.
  std::ofstream(file) << "older content that is longer than nothing";
  TcvnObjectMgr cache;
  export_configuration(cache, prompts(file, true));
  std::stringstream written;
  written << std::ifstream(file).rdbuf();
  // rfind from position 0 tests for a prefix: it matches only if the header starts the file.
  EXPECT_EQ(written.str().rfind("REGEDIT4\r\n", 0), 0u);
  EXPECT_NE(written.str().find("@=\"Office\"\r\n"), std::string::npos);
  EXPECT_TRUE(errors_.empty());

  // A path under a folder that does not exist cannot be written, and the recorded refusal must
  // begin with "Cannot write ".
  export_configuration(cache, prompts(root_ / "missing" / "PLConfig.reg", true));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_.front().rfind("Cannot write ", 0), 0u) << errors_.front();
}

// The export dialog opens in the user's home folder (the program's own folder is "/" when the
// desktop starts it); a file that cannot be written is refused with its reason, the dialog
// stays open, and the next choice is written.
TEST_F(TransferDialogsTest, TheExportDialogOpensAtHomeAndStaysOpenAfterARefusal) {
  add_queue("Office");
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  // HOME is saved here and restored after the dialog, so only this test sees the changed home
  // folder.
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(home.string()));
  // Using a plain file as a folder makes the first path unwritable whatever permissions the test
  // runs with.
  std::ofstream(root_ / "plain") << "a file, not a folder";
  const QString refused = QString::fromStdString((root_ / "plain" / "PLConfig.reg").string());

  QString opened_in, reason;
  bool open_after_refusal = false;
  // Counts Save presses. At 0 it notes the folder and sets the refused path; at 1 it checks the
  // dialog survived and sets a writable path; later ticks do nothing.
  int step = 0;
  // The export blocks in the dialog's own event loop, so the test acts from a timer that polls the
  // active modal widget every 20 ms.
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // A message box is the refusal: its text is kept as the reason, and accepting it hands control
    // back to the file dialog.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      reason = box->text();
      box->accept();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    // These are the object names QFileDialog gives its own widgets; until both exist the tick
    // waits.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    if (!name || !buttons) return;
    if (step == 0) {
      opened_in = dialog->directory().absolutePath();
      name->setText(refused);
    } else if (step == 1) {
      // The refusal left the dialog open only if it is still visible and a reason was already
      // recorded.
      open_after_refusal = dialog->isVisible() && !reason.isEmpty();
      name->setText(QString::fromStdString((home / "saved.reg").string()));
    } else {
      return;
    }
    ++step;
    // Pressed after this slot returns: a timer does not fire again while its own slot runs, so
    // the box a refusal opens could not be answered from inside it.
    QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Save), &QAbstractButton::click, Qt::QueuedConnection);
  });
  driver.start();
  TcvnObjectMgr cache;
  // Runs with the real dialogs and no parent, and returns only after the second Save; the driver
  // is stopped afterwards.
  export_configuration(cache, dialog_prompts(nullptr));
  driver.stop();
  qputenv("HOME", old_home);

  // Both sides go through QDir so they compare as absolute, cleaned paths.
  EXPECT_EQ(opened_in, QDir(QString::fromStdString(home.string())).absolutePath());
  EXPECT_TRUE(reason.startsWith("Cannot write " + refused + ": ")) << reason.toStdString();
  EXPECT_TRUE(open_after_refusal) << "the refusal closed the dialog";
  std::stringstream written;
  written << std::ifstream(home / "saved.reg").rdbuf();
  EXPECT_NE(written.str().find("@=\"Office\"\r\n"), std::string::npos);
}

}  // namespace
}  // namespace deskpane
