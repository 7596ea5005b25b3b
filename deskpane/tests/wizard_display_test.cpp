// The wizards on a real display, with pictures of them in the build folder: the port wizard's
// option page and the printer wizard's last page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <cstdio>

#include "deskpane/port_wizard/port_wizard_dialog.h"
#include "deskpane/printer_wizard/printer_wizard_dialog.h"
#include "deskpane/tests/library_fixture.h"
#include "deskpane/tests/protocol_setup.h"

namespace deskpane {
namespace {

using WizardOnDisplay = testing::LibraryTest;

// Lets the window finish painting, then writes its picture.
void save_picture(QWidget& window, const std::string& name) {
  QElapsedTimer painting;
  painting.start();
  while (painting.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  const std::filesystem::path path = std::filesystem::path(SCREENSHOT_FOLDER) / name;
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(window.grab().save(QString::fromStdString(path.string()), "PNG"));
  std::printf("screenshot: %s\n", path.c_str());
}

TEST_F(WizardOnDisplay, TheOptionPageOfANewQueue) {
  testing::install_protocols(root_ / "install");
  TcvnObjectMgr cache;
  TfrmWizard wizard(cache);
  wizard.show();
  wizard.Next();
  wizard.edtVPrinterName->setText("Office");
  wizard.Next();
  for (const char* address : {"lp1.example.net", "printhost.example.net"}) {
    wizard.edtHostAddress->setText(address);
    wizard.cbxHostProtocol->setCurrentIndex(0);
    wizard.btnAddHost->click();
  }
  wizard.Next();
  ASSERT_EQ(wizard.page(), WizardPage::HostInfo);
  ASSERT_EQ(wizard.lvwHostSetup->topLevelItemCount(), 2);
  EXPECT_EQ(wizard.grdProtNV->model()->index(0, 1).data().toString(), "lp");
  save_picture(wizard, "deskpane-port-wizard-options.png");
  wizard.reject();
}

TEST_F(WizardOnDisplay, TheLastPageOfThePrinterWizard) {
  add_queue("Office");
  add_queue("Accounts");
  TcvnObjectMgr cache;
  TfrmPrinterWizard wizard(cache, {{.queue = "office", .description = "Office Printer", .device_uri = "copyto:/tmp"},
                                   {.queue = "hall", .description = "", .device_uri = "ipp://printer.invalid/ipp"}});
  wizard.show();
  wizard.Next();
  wizard.cbxPrinters->setCurrentIndex(0);
  wizard.Next();
  ASSERT_EQ(wizard.page(), PrinterWizardPage::ChooseQueue);
  EXPECT_EQ(wizard.cbxVPrinters->count(), 2);
  EXPECT_EQ(wizard.cbxVPrinters->currentIndex(), 0) << "the first queue is chosen";
  EXPECT_EQ(wizard.btnNext->text(), "Finished");
  save_picture(wizard, "deskpane-printer-wizard-last-page.png");
  wizard.done(2);
}

}  // namespace
}  // namespace deskpane
