// The wizards on a real display, with pictures of them in the build folder: the port wizard's
// option page, the printer wizard's last page, and the mnemonics of the wizards and the options.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "deskpane/options/options_dialog.h"
#include "deskpane/port_wizard/port_wizard_dialog.h"
#include "deskpane/printer_wizard/printer_wizard_dialog.h"
#include "deskpane/tests/library_fixture.h"
#include "deskpane/tests/protocol_setup.h"

namespace deskpane {
namespace {

using WizardOnDisplay = testing::LibraryTest;

// Lets the window finish painting, then writes its picture.
void save_picture(QWidget& window, const std::string& name) {
  // Runs the event loop in 50 ms slices for one second, so pending layout and paint events reach
  // the window before grab copies it.
  QElapsedTimer painting;
  painting.start();
  while (painting.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  const std::filesystem::path path = std::filesystem::path(SCREENSHOT_FOLDER) / name;
  // The picture folder is created if absent, so save does not fail for want of it.
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(window.grab().save(QString::fromStdString(path.string()), "PNG"));
  std::printf("screenshot: %s\n", path.c_str());
}

TEST_F(WizardOnDisplay, TheOptionPageOfANewQueue) {
  testing::install_protocols(root_ / "install");
  TcvnObjectMgr cache;
  TfrmWizard wizard(cache);
  wizard.show();
  // Each next() moves one page; the name is set on the name page before leaving it.
  wizard.next();
  wizard.edtVPrinterName->setText("Office");
  wizard.next();
  // Adds two destinations, each with the protocol at index 0. Each btnAddHost click adds one row,
  // which gives the 2 checked below.
  for (const char* address : {"lp1.example.net", "printhost.example.net"}) {
    wizard.edtHostAddress->setText(address);
    wizard.cbxHostProtocol->setCurrentIndex(0);
    wizard.btnAddHost->click();
  }
  wizard.next();
  ASSERT_EQ(wizard.page(), WizardPage::HostInfo);
  ASSERT_EQ(wizard.lvwHostSetup->topLevelItemCount(), 2);
  // The option grid's first row must read "lp" in column 1.
  EXPECT_EQ(wizard.grdProtNV->model()->index(0, 1).data().toString(), "lp");
  save_picture(wizard, "deskpane-port-wizard-options.png");
  wizard.reject();
}

// Tab goes through the destination fields as they are shown, and a port the user typed stays
// when the protocol is chosen after it.
TEST_F(WizardOnDisplay, TabFollowsTheFieldsAndATypedPortIsKept) {
  testing::install_protocols(root_ / "install");
  TcvnObjectMgr cache;
  TfrmWizard wizard(cache);
  wizard.show();
  wizard.activateWindow();
  wizard.next();
  wizard.edtVPrinterName->setText("Office");
  wizard.next();
  // Key events reach only the active window, so clicks wait until the wizard is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
  wizard.edtHostAddress->setFocus();
  QTest::keyClicks(wizard.edtHostAddress, "laser.example.net");
  // Tab is sent to whatever holds focus, so the checks follow real focus movement.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), wizard.cbxHostProtocol) << "Address, then Protocol";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), wizard.edtHostPort) << "then Port";
  QTest::keyClicks(wizard.edtHostPort, "9101");
  wizard.cbxHostProtocol->setFocus();
  // Key_Down picks another protocol after the port was typed, and the typed port must survive that
  // change.
  QTest::keyClick(wizard.cbxHostProtocol, Qt::Key_Down);
  EXPECT_GE(wizard.cbxHostProtocol->currentIndex(), 0);
  EXPECT_EQ(wizard.edtHostPort->text(), "9101") << "the typed port is kept";
  save_picture(wizard, "deskpane-port-wizard-tab-order.png");

  // An emptied port field takes the protocol's default again.
  wizard.edtHostPort->setFocus();
  wizard.edtHostPort->selectAll();
  QTest::keyClick(wizard.edtHostPort, Qt::Key_Backspace);
  // Picks the other of the first two protocols (0 becomes 1, anything else becomes 0), so the
  // change always fires and must refill the emptied port.
  wizard.cbxHostProtocol->setCurrentIndex(wizard.cbxHostProtocol->currentIndex() == 0 ? 1 : 0);
  EXPECT_FALSE(wizard.edtHostPort->text().isEmpty());
  wizard.reject();
}

TEST_F(WizardOnDisplay, TheLastPageOfThePrinterWizard) {
  // Two stored queues, which cbxVPrinters must list.
  add_queue("Office");
  add_queue("Accounts");
  TcvnObjectMgr cache;
  // Two printers, the second with an empty description.
  TfrmPrinterWizard wizard(cache, {{.queue = "office", .description = "Office Printer", .device_uri = "copyto:/tmp"},
                                   {.queue = "hall", .description = "", .device_uri = "ipp://printer.invalid/ipp"}});
  wizard.show();
  wizard.next();
  // Choosing a printer is what lets Next leave ChoosePrinter; the mnemonics test shows Next stays
  // disabled without one.
  wizard.cbxPrinters->setCurrentIndex(0);
  wizard.next();
  ASSERT_EQ(wizard.page(), PrinterWizardPage::ChooseQueue);
  EXPECT_EQ(wizard.cbxVPrinters->count(), 2);
  EXPECT_EQ(wizard.cbxVPrinters->currentIndex(), 0) << "the first queue is chosen";
  // The mnemonic marker is stripped so the caption compares as plain text; the mnemonics test
  // checks where the & sits.
  EXPECT_EQ(wizard.btnNext->text().remove('&'), "Finished");
  EXPECT_EQ(wizard.windowTitle(), "Pellanor Setup Printer Wizard");
  for (const QLabel* label : wizard.findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains("Windows")) << label->text().toStdString();
  }
  save_picture(wizard, "deskpane-printer-wizard-last-page.png");
  // Ends with result 2, neither Accepted (1) nor Rejected (0).
  wizard.done(2);
}

// Alt+N and Alt+B, underlined in the captions, press Next (also as "Finished") and Back while
// they are enabled; the Options' check boxes answer their own mnemonics.
TEST_F(WizardOnDisplay, TheMnemonicsPressTheButtonsAndBoxes) {
  add_queue("Office");
  TcvnObjectMgr cache;
  TfrmPrinterWizard wizard(cache, {{.queue = "office", .description = "Office Printer", .device_uri = "copyto:/tmp"}});
  wizard.show();
  wizard.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
  EXPECT_EQ(wizard.btnNext->text(), "&Next >");
  EXPECT_EQ(wizard.btnBack->text(), "< &Back");
  // Pressed on the X display, as the user presses them.
  const std::string id = std::to_string(wizard.winId());
  const auto alt = [&id](char key) {
    // --sync waits until the window is active, and --clearmodifiers releases held keys so only Alt
    // applies.
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + id + " key --clearmodifiers alt+" + key).c_str()), 0);
    // After each press the loop runs 300 ms so the key is handled before the page is checked.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  alt('n');
  ASSERT_EQ(wizard.page(), PrinterWizardPage::ChoosePrinter);
  alt('n');
  // With no printer chosen, Alt+N must leave the page unchanged.
  EXPECT_EQ(wizard.page(), PrinterWizardPage::ChoosePrinter) << "Next is disabled until a printer is chosen";
  alt('b');
  EXPECT_EQ(wizard.page(), PrinterWizardPage::Start);
  // Forward to ChoosePrinter, choose the first printer, then forward to ChooseQueue.
  alt('n');
  wizard.cbxPrinters->setCurrentIndex(0);
  alt('n');
  ASSERT_EQ(wizard.page(), PrinterWizardPage::ChooseQueue);
  // next_caption puts the & before the first n of "Finished", at index 2.
  EXPECT_EQ(wizard.btnNext->text(), "Fi&nished");
  save_picture(wizard, "deskpane-printer-wizard-mnemonics.png");
  wizard.done(2);

  // Each of the three check boxes must flip when its own Alt key is pressed.
  TfrmGenOptions options(false, {});
  options.show();
  options.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
  const std::string options_id = std::to_string(options.winId());
  for (const auto& [key, box] : {std::pair{'c', options.count_delete()}, std::pair{'p', options.auto_delete()},
                                 std::pair{'e', options.fail_notification()}}) {
    // The state before the press, since each box must change whatever it started as.
    const bool was = box->isChecked();
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + options_id + " key --clearmodifiers alt+" + key).c_str()),
              0);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(box->isChecked(), was) << box->text().toStdString();
  }
  // Auto-delete is pressed after count-delete, so the two excluding each other must leave
  // count-delete unchecked.
  EXPECT_FALSE(options.count_delete()->isChecked()) << "the two deletion switches exclude each other";
  save_picture(options, "deskpane-options-mnemonics.png");
}

}  // namespace
}  // namespace deskpane
