// The port wizard's option page on a real display, with a picture of it in the build folder.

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
#include "deskpane/tests/library_fixture.h"
#include "deskpane/tests/protocol_setup.h"

namespace deskpane {
namespace {

using WizardOnDisplay = testing::LibraryTest;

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

  QElapsedTimer painting;
  painting.start();
  while (painting.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  const std::string path = SCREENSHOT_PATH;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(wizard.grab().save(QString::fromStdString(path), "PNG"));
  std::printf("screenshot: %s\n", path.c_str());
  wizard.reject();
}

}  // namespace
}  // namespace deskpane
