// A queue made through the port wizard, printed by the real task manager to two LPD servers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <fstream>
#include <thread>

#include "deskpane/port_wizard/port_wizard_dialog.h"
#include "deskpane/tests/library_fixture.h"
#include "deskpane/tests/protocol_setup.h"
#include "jobwarden/tests/lpd/lpd_peer.h"

namespace deskpane {
namespace {

using WizardPrintTest = testing::LibraryTest;
namespace fs = std::filesystem;
using jobwarden::testing::LpdPeer;

// Polls every 50 ms for up to 30 seconds and returns false once the deadline passes, so a stalled
// print fails the test instead of hanging it.
template <class Condition>
bool eventually(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST_F(WizardPrintTest, AQueueWithTwoLpdDestinationsMadeInTheWizardPrintsToBoth) {
  testing::install_protocols(root_ / "install");
  // Copies the built job program into the test's install folder, replacing any earlier copy.
  fs::copy_file(JOBWARDEN_PROGRAM, root_ / "install" / "jobwarden", fs::copy_options::overwrite_existing);
  LpdPeer first, second;
  {
    TcvnObjectMgr cache;
    TfrmWizard wizard(cache);
    wizard.show();
    wizard.next();
    wizard.edtVPrinterName->setText("Office");
    wizard.next();
    for (const LpdPeer* peer : {&first, &second}) {
      wizard.edtHostAddress->setText("127.0.0.1");
      wizard.cbxHostProtocol->setCurrentIndex(0);
      // Each destination is the local address with its own peer's port.
      wizard.edtHostPort->setText(QString::number(peer->port()));
      wizard.btnAddHost->click();
    }
    // With two destinations the multicast box must be enabled; the test then checks it.
    ASSERT_TRUE(wizard.cbxMulticast->isEnabled());
    wizard.cbxMulticast->setChecked(true);
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.result(), QDialog::Accepted);
  }
  TcvnObjectMgr cache;
  ASSERT_EQ(cache.QueueObjects.size(), 1u);
  const std::uint32_t queue = cache.QueueObjects.front()->Id;
  // The stored queue's DestinationType must read 2 once multicast was chosen.
  EXPECT_EQ(cache.QueueObjects.front()->DestinationType, 2u);

  const fs::path file = root_ / "letter.ps";
  std::ofstream(file) << "%!PS\n(Hello) show showpage\n";
  ASSERT_EQ(qsaAddJobEx(file.c_str(), queue, "letter.ps"), ResultCode::Success);
  for (const LpdPeer* peer : {&first, &second}) {
    // Each peer must hold a complete first job before the deadline; only that first job is
    // checked.
    ASSERT_TRUE(eventually([&] { return !peer->jobs().empty() && peer->jobs().front().complete; }));
    const auto job = peer->jobs().front();
    // Each job must reach the peer under the queue name "lp", carrying the file's exact bytes.
    EXPECT_EQ(job.queue, "lp");
    EXPECT_EQ(job.data, "%!PS\n(Hello) show showpage\n");
  }
}

}  // namespace
}  // namespace deskpane
