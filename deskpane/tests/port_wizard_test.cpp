// The virtual printer port wizard over a real library with the installation's protocols, on
// the offscreen platform: its page table, a queue made through it, Cancel on every page,
// abandoned queues, the option grids' checks and the dynamic queue's options.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "deskpane/config_transfer/config_export.h"
#include "deskpane/port_wizard/port_wizard_dialog.h"
#include "deskpane/tests/library_fixture.h"
#include "deskpane/tests/protocol_setup.h"

namespace deskpane {
namespace {

// The protocols are installed after the library opens and before the shared cache is built, so the
// cache loads them.
class PortWizardTest : public testing::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    testing::install_protocols(root_ / "install");
    cache_holder_ = std::make_unique<TcvnObjectMgr>();
  }

  void TearDown() override {
    // The wizard holds the cache, so it is destroyed first. The cache then goes before the library
    // is closed.
    wizard_.reset();
    cache_holder_.reset();
    LibraryTest::TearDown();
  }

  // A wizard shown on the cache, with its warnings recorded.
  TfrmWizard& open(const QString& start = {}, const QString& queue = {}) {
    // Assigning replaces any earlier wizard, so only one exists at a time. Its warnings are
    // recorded as "caption: text".
    wizard_ = std::make_unique<TfrmWizard>(cache());
    wizard_->warn = [this](const QString& text, const QString& caption) {
      warnings_.push_back((caption + ": " + text).toStdString());
    };
    // The start page is looked up by caption and the queue by name. Empty values keep the wizard's
    // own starting choices.
    wizard_->set_start_page(start);
    wizard_->set_queue_to_update(queue);
    wizard_->show();
    return *wizard_;
  }

  // The port field is only overwritten when a port is passed. Otherwise it keeps what choosing the
  // protocol put there, 515 for protocol 0.
  static void add_destination_row(TfrmWizard& w, const QString& address, int protocol = 0, const QString& port = {}) {
    w.edtHostAddress->setText(address);
    w.cbxHostProtocol->setCurrentIndex(protocol);
    if (!port.isEmpty()) w.edtHostPort->setText(port);
    w.btnAddHost->click();
  }

  // stored() exports a fresh cache, that is, what the library holds. cached() exports the shared
  // cache. Comparing both with one snapshot shows that nothing was written and nothing was changed
  // in memory.
  static std::string stored() { return join_script_lines(export_lines(TcvnObjectMgr())); }
  std::string cached() const { return join_script_lines(export_lines(cache())); }

  TcvnObjectMgr& cache() const { return *cache_holder_; }
  std::unique_ptr<TcvnObjectMgr> cache_holder_;  // made once the library is open
  std::unique_ptr<TfrmWizard> wizard_;
  std::vector<std::string> warnings_;
};

// Every page's Back target and Next text come from the page table, and each caption maps back to
// its own page.
TEST(WizardPages, BackTargetsAndNextTextsComeFromTheTable) {
  using P = WizardPage;
  const std::vector<std::tuple<P, std::optional<P>, std::string_view>> expected{
      {P::Start, std::nullopt, "Next >"}, {P::UpdateOrAdd, P::Start, "Next >"}, {P::Name, P::UpdateOrAdd, "Next >"},
      {P::Hosts, P::Name, "Next >"},      {P::HostInfo, P::Hosts, "Finished"},  {P::SlpOptions, P::Name, "Finished"}};
  for (const auto& [page, back, next] : expected) {
    EXPECT_EQ(page_row(page).back, back) << page_row(page).caption;
    EXPECT_EQ(page_row(page).next_text, next) << page_row(page).caption;
    EXPECT_EQ(page_by_caption(page_row(page).caption), page);
  }
  EXPECT_EQ(page_by_caption("No such page"), std::nullopt);
}

TEST_F(PortWizardTest, AFirstQueueWithTwoDestinationsIsWrittenAtFinish) {
  TfrmWizard& w = open();
  EXPECT_FALSE(w.btnBack->isEnabled());
  w.next();
  ASSERT_EQ(w.page(), WizardPage::Name) << "with no queue the wizard skips the choice";
  EXPECT_EQ(w.model().queue()->CopyCount, 1u);
  // Next stays off until a name has been typed.
  EXPECT_FALSE(w.btnNext->isEnabled());
  w.edtVPrinterName->setText("Office");
  w.next();
  ASSERT_EQ(w.page(), WizardPage::Hosts);
  EXPECT_FALSE(w.btnNext->isEnabled());
  w.cbxHostProtocol->setCurrentIndex(0);
  EXPECT_EQ(w.edtHostPort->text(), "515");
  // Ports 0, 65536 and an empty field all disable Add, so only 1..65535 can be added.
  for (const char* port : {"0", "65536", ""}) {
    w.edtHostPort->setText(port);
    EXPECT_FALSE(w.btnAddHost->isEnabled()) << port;
  }
  add_destination_row(w, "lp1.example", 0, "515");
  // The second identical address and port is refused with a warning. A different letter case or a
  // different port counts as a new row, which makes three rows.
  add_destination_row(w, "lp1.example", 0, "515");
  EXPECT_EQ(warnings_, std::vector<std::string>{
                           "Pellanor: Each print host must be unique.  Check the information you have entered."});
  add_destination_row(w, "LP1.example", 0, "515");  // another address
  add_destination_row(w, "lp1.example", 0, "516");  // another port
  ASSERT_EQ(w.lvwHosts->topLevelItemCount(), 3);
  // Deleting row 1 removes the LP1.example row. Selecting the 516 row and moving it up then puts
  // it first.
  w.lvwHosts->setCurrentItem(w.lvwHosts->topLevelItem(1));
  w.btnDeleteHost->click();
  w.lvwHosts->setCurrentItem(w.lvwHosts->topLevelItem(1));
  w.btnMoveUp->click();
  EXPECT_EQ(w.lvwHosts->topLevelItem(0)->text(2), "516");
  EXPECT_EQ(stored().find("Office"), std::string::npos) << "nothing is written before Finish";
  w.next();
  ASSERT_EQ(w.page(), WizardPage::HostInfo);
  // The button text carries a '&' mnemonic, so it is removed before comparing.
  EXPECT_EQ(w.btnNext->text().remove(QChar('&')), "Finished");
  w.next();
  EXPECT_EQ(w.result(), QDialog::Accepted);

  TcvnObjectMgr after;
  ASSERT_EQ(after.QueueObjects.size(), 1u);
  const TcvnQueue& queue = *after.QueueObjects.front();
  EXPECT_EQ(queue.Name, "Office");
  EXPECT_EQ(queue.CopyCount, 1u);
  ASSERT_EQ(queue.DestinationCount(), 2u);
  const TcvnDestination* first = after.FindDestination(queue.DestinationAt(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Port, 516u);
  // The queue-name attribute was never edited, so it holds the protocol's default "lp".
  EXPECT_EQ(first->GetAttribute("LPDAN_queue_name"), "lp");
  EXPECT_EQ(after.FindHost(first->Host)->Address, "lp1.example");
  EXPECT_EQ(after.DestinationObjects.size(), 2u) << "the deleted destination was never written";
  // Both remaining rows share the address lp1.example, yet two hosts are stored: each row is
  // written with a host of its own.
  EXPECT_EQ(after.HostObjects.size(), 2u);
}

TEST_F(PortWizardTest, CancelOnEveryPageLeavesTheStoreAndTheCacheAsTheyWere) {
  const std::uint32_t host = add_host("printhost", "10.0.0.9");
  const std::uint32_t d1 = add_destination("one", host), d2 = add_destination("two", host);
  char destinations[32];
  std::snprintf(destinations, sizeof destinations, "%08X;%08X", d1, d2);
  add_queue("Office", destinations);
  const std::uint32_t roaming = add_queue("Roaming", "", "AN_print_banner=yes");
  cache().Reload();
  // The dynamic type is stored and the cache reloaded before the snapshot, so the snapshot covers
  // the Roaming queue.
  cache().FindQueue(roaming)->SetDestinationType(PortWizardModel::kDynamicSlp);
  ASSERT_TRUE(cache().ApplyChanges());
  cache().Reload();
  const std::string before = stored();
  ASSERT_EQ(cached(), before);
  struct Walk {
    const char* queue;
    WizardPage until;
  };
  // Each walk opens a new wizard and stops on its page after making edits on the way (a new name,
  // an added row, multicast), so Cancel has something to throw away. The walk with an empty queue
  // name goes down the add path.
  for (const Walk& walk :
       {Walk{"Office", WizardPage::Start}, Walk{"Office", WizardPage::UpdateOrAdd}, Walk{"Office", WizardPage::Name},
        Walk{"Office", WizardPage::Hosts}, Walk{"Office", WizardPage::HostInfo},
        Walk{"Roaming", WizardPage::SlpOptions}, Walk{"", WizardPage::Hosts}}) {
    const std::string shown = page_row(walk.until).caption.data() + std::string(" ") + walk.queue;
    TfrmWizard& w = open();
    // The cap of 8 Next presses stops an endless loop if the page is never reached; the assertion
    // after the loop then fails.
    for (int step = 0; step < 8 && w.page() != walk.until; ++step) {
      if (w.page() == WizardPage::UpdateOrAdd) {
        const bool add = std::string(walk.queue).empty();
        (add ? w.btnAddVPrinter : w.btnUpdateVPrinter)->setChecked(true);
        if (!add) w.lstVPrinters->setCurrentItem(w.lstVPrinters->findItems(walk.queue, Qt::MatchExactly).front());
      } else if (w.page() == WizardPage::Name) {
        w.edtVPrinterName->setText(w.edtVPrinterName->text() + " changed");
      } else if (w.page() == WizardPage::Hosts) {
        add_destination_row(w, "new.example");
        w.cbxMulticast->setChecked(true);
      }
      w.next();
      // No Next along a walk may finish the wizard.
      ASSERT_TRUE(w.isVisible()) << shown;
    }
    ASSERT_EQ(w.page(), walk.until) << shown;
    w.reject();
    EXPECT_EQ(w.result(), 2) << shown;
    // After Cancel, the library and the shared cache must both still match the snapshot.
    EXPECT_EQ(stored(), before) << shown;
    EXPECT_EQ(cached(), before) << shown;
  }
}

TEST_F(PortWizardTest, ANewQueueLeftBehindIsNotWrittenAtFinish) {
  add_queue("Office");
  cache().Reload();
  TfrmWizard& w = open();
  w.next();
  ASSERT_EQ(w.page(), WizardPage::UpdateOrAdd);
  w.next();  // "Add a new virtual printer port"
  w.edtVPrinterName->setText("Abandoned");
  w.next();
  add_destination_row(w, "left.example");
  // Following the Back table, two Backs lead from Hosts to Name and then to UpdateOrAdd. There the
  // update path is chosen instead.
  w.back();
  w.back();
  w.btnUpdateVPrinter->setChecked(true);
  w.lstVPrinters->setCurrentRow(0);
  w.next();
  EXPECT_EQ(w.edtVPrinterName->text(), "Office");
  w.next();
  add_destination_row(w, "kept.example");
  w.next();
  w.next();
  // Only the queue that was being edited at Finish is written. The abandoned queue and its
  // left.example row never reach the library.
  ASSERT_EQ(w.result(), QDialog::Accepted);
  TcvnObjectMgr after;
  ASSERT_EQ(after.QueueObjects.size(), 1u);
  EXPECT_EQ(after.QueueObjects.front()->Name, "Office");
  ASSERT_EQ(after.HostObjects.size(), 1u);
  EXPECT_EQ(after.HostObjects.front()->Address, "kept.example");
}

TEST_F(PortWizardTest, GridValuesAreStoredOnlyAfterTheirCheck) {
  TfrmWizard& w = open();
  w.next();
  w.edtVPrinterName->setText("Office");
  w.next();
  add_destination_row(w, "lp.example");
  w.next();
  ASSERT_EQ(w.page(), WizardPage::HostInfo);
  QAbstractItemModel* grid = w.grdProtNV->model();
  // row_of returns the row whose first column shows the label, or -1 if no row does.
  const auto row_of = [grid](const QString& label) {
    for (int r = 0; r < grid->rowCount(); ++r) {
      if (grid->index(r, 0).data().toString() == label) return r;
    }
    return -1;
  };
  struct Edit {
    const char* label;
    const char* value;
    bool accepted;
    const char* shown;  // the cell afterwards
    const char* warning;
  };
  // A refused value leaves the cell as it was and raises one warning. A ';' would split the value
  // into another name=value pair of the stored text. The accepted value "700.4" is shown as "700".
  const Edit edits[] = {
      {"LPD Queue Name", "a b", false, "lp",
       "Data entry error: Value for \"LPD Queue Name\" must be a valid non-space string."},
      {"LPD Queue Name", "", false, "lp",
       "Data entry error: Value for \"LPD Queue Name\" must be a valid non-space string."},
      {"LPD Queue Name", "raw", true, "raw", nullptr},
      {"Banner User", "x;LPDAN_queue_name=evil", false, "",
       "Data entry error: Value for \"Banner User\" must not hold a \";\" or a control character."},
      {"Banner User", "a\tb", false, "",
       "Data entry error: Value for \"Banner User\" must not hold a \";\" or a control character."},
      {"Banner User", "Ann Smith", true, "Ann Smith", nullptr},
      {"Lowest Reserved Source Port", "2000", false, "721",
       "Data entry error: Value for \"Lowest Reserved Source Port\" must be between 1 and 1023."},
      {"Lowest Reserved Source Port", "many", false, "721",
       "Data entry error: Value for \"Lowest Reserved Source Port\" must be between 1 and 1023."},
      {"Lowest Reserved Source Port", "700.4", true, "700", nullptr},
      {"Print Banner Page", "yes", true, "yes", nullptr},
  };
  for (const Edit& e : edits) {
    warnings_.clear();
    const QModelIndex cell = grid->index(row_of(e.label), 1);
    EXPECT_EQ(grid->setData(cell, QString::fromUtf8(e.value), Qt::EditRole), e.accepted) << e.label << e.value;
    EXPECT_EQ(cell.data().toString().toStdString(), e.shown) << e.label << e.value;
    EXPECT_EQ(warnings_, e.warning ? std::vector<std::string>{e.warning} : std::vector<std::string>{}) << e.value;
  }
  // The edits do not reorder the grid: its first row is still the queue name.
  EXPECT_EQ(grid->index(0, 0).data().toString(), "LPD Queue Name");
  w.next();
  ASSERT_EQ(w.result(), QDialog::Accepted);
  TcvnObjectMgr after;
  const TcvnDestination& destination = *after.DestinationObjects.front();
  // The grid labels map to attribute names: LPD Queue Name to LPDAN_queue_name, Banner User to
  // AN_banner_user, and Lowest Reserved Source Port to LPDAN_local_base.
  EXPECT_EQ(destination.GetAttribute("LPDAN_queue_name"), "raw");
  EXPECT_EQ(destination.GetAttribute("AN_banner_user"), "Ann Smith");
  EXPECT_EQ(destination.GetAttribute("LPDAN_local_base"), "700");
}

TEST_F(PortWizardTest, ADynamicQueueKeepsItsOptionsAndGetsDefaultsOnlyForMissingOnes) {
  const std::uint32_t id = add_queue("Roaming", "", "AN_print_banner=yes");
  cache().Reload();
  cache().FindQueue(id)->SetDestinationType(PortWizardModel::kDynamicSlp);
  ASSERT_TRUE(cache().ApplyChanges());
  cache().Reload();
  // The name "roaming" still finds the queue "Roaming", so the lookup ignores letter case.
  TfrmWizard& w = open("Get VPrinter Name", "roaming");
  ASSERT_EQ(w.page(), WizardPage::Name);
  EXPECT_EQ(w.edtVPrinterName->text(), "Roaming");
  w.next();
  // For a dynamic queue, Next from the name page leads to the options page and not to the hosts
  // page.
  ASSERT_EQ(w.page(), WizardPage::SlpOptions);
  QAbstractItemModel* grid = w.grdProtOpt->model();
  // Row 0 shows "N/A" and refuses edits, both through its flags and through setData.
  EXPECT_EQ(grid->index(0, 1).data().toString(), "N/A");
  EXPECT_FALSE(grid->flags(grid->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(grid->setData(grid->index(0, 1), "evil", Qt::EditRole));
  // Back and Next pass the options page again, and the second Next finishes.
  w.back();
  w.next();
  w.next();
  ASSERT_EQ(w.result(), QDialog::Accepted);
  TcvnObjectMgr after;
  const TcvnQueue& queue = *after.FindQueue(id);
  // The stored option keeps its value. LPDAN_local_base, which was missing, gets its default 721,
  // and the queue gets no LPDAN_queue_name option.
  EXPECT_EQ(queue.GetOptionValue("AN_print_banner"), "yes") << "a stored option is kept";
  EXPECT_EQ(queue.GetOptionValue("LPDAN_local_base"), "721");
  EXPECT_EQ(queue.GetOptionValue("LPDAN_queue_name"), "");
  EXPECT_EQ(queue.DestinationType, PortWizardModel::kDynamicSlp);
}

TEST_F(PortWizardTest, StartingOnTheNamePageTakesUpTheQueueByIdOrName) {
  add_queue("Office");
  const std::uint32_t second = add_queue("Office");
  cache().Reload();
  wizard_ = std::make_unique<TfrmWizard>(cache());
  wizard_->set_start_page("Get VPrinter Name");
  // Both queues are named "Office", so only the id can pick the second one.
  wizard_->set_queue_id_to_update(second);
  wizard_->show();
  ASSERT_EQ(wizard_->page(), WizardPage::Name);
  ASSERT_NE(wizard_->model().queue(), nullptr);
  EXPECT_EQ(wizard_->model().queue()->Id, second);
  wizard_->reject();

  // An unknown name leaves the model with no queue, and the hosts page then starts empty.
  TfrmWizard& gone = open("Get VPrinter Name", "No such queue");
  EXPECT_EQ(gone.model().queue(), nullptr);
  gone.next();
  EXPECT_EQ(gone.lvwHosts->topLevelItemCount(), 0);
}

TEST_F(PortWizardTest, ADestinationOfAnotherQueueIsOnlyTakenOffThisOne) {
  const std::uint32_t host = add_host("shared", "10.0.0.1");
  const std::uint32_t shared = add_destination("shared", host);
  char list[16];
  std::snprintf(list, sizeof list, "%08X", shared);
  const std::uint32_t office = add_queue("Office", list);
  const std::uint32_t annex = add_queue("Annex", list);
  cache().Reload();
  PortWizardModel model(cache());
  // The shared destination is listed by both queues. Deleting it while on Office only takes it off
  // Office's list. Deleting it from Annex, its last user, removes the destination, and then its
  // host, from the cache.
  ASSERT_TRUE(model.take_queue(office));
  model.delete_destination(shared);
  EXPECT_EQ(cache().FindQueue(office)->DestinationCount(), 0u);
  EXPECT_NE(cache().FindDestination(shared), nullptr);
  ASSERT_TRUE(model.take_queue(annex));
  model.delete_destination(shared);
  EXPECT_EQ(cache().FindDestination(shared), nullptr);
  EXPECT_EQ(cache().FindHost(host), nullptr) << "no destination refers to the host any more";
}

}  // namespace
}  // namespace deskpane
