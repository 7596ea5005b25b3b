/*
 * A dialog that walks the user through adding or updating a virtual printer port. It passes each
 * choice to a PortWizardModel and only drives the widgets. The pages sit in a QStackedWidget whose
 * indexes are the WizardPage values. show_page switches the index, and page_entered then sets the
 * buttons and refills that page's widgets from the model. next picks the following page from the
 * current one and the model's state, back follows the page table, and the last page calls finish,
 * which checks, clears the grids and saves. Cancel clears the grids and cancels the model. Each
 * row of a destination or queue list carries its object's id under kIdRole.
 */
#include "deskpane/port_wizard/port_wizard_dialog.h"

#include "deskpane/dialogs/plain_text.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/wizard_frame/wizard_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace deskpane {
namespace {

// The item data role that stores a destination or queue id beside the shown text.
constexpr int kIdRole = Qt::UserRole;

QLabel* text(const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setWordWrap(true);
  return label;
}

QTreeWidget* destination_list(QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels({"Address", "Protocol", "Port"});
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setColumnWidth(0, 260);  // addresses are the long column
  return list;
}

void fill_rows(QTreeWidget* list, const std::vector<DestinationRow>& rows) {
  list->clear();
  for (const DestinationRow& row : rows) {
    auto* item = new QTreeWidgetItem(
        list, {QString::fromStdString(row.address), QString::fromStdString(row.protocol), QString::number(row.port)});
    item->setData(0, kIdRole, row.destination);
  }
}

std::uint32_t selected_id(const QTreeWidget* list) {
  const QTreeWidgetItem* item = list->currentItem();
  // currentItem can stay set after the selection is cleared, hence the isSelected test. No
  // selection gives 0, which every caller treats as nothing to act on.
  return item && item->isSelected() ? item->data(0, kIdRole).toUInt() : 0;
}

}  // namespace

TfrmWizard::TfrmWizard(TcvnObjectMgr& cache, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), model_(cache) {
  setWindowTitle("Pellanor Virtual Printer Port Wizard");
  warn = [this](const QString& message, const QString& caption) {
    plain_box(this, QMessageBox::Warning, caption, message);
  };
  nbkMain_ = new QStackedWidget(this);
  // The order of addWidget must match the WizardPage values, because page and show_page cast
  // directly between them and stack indexes.
  for (QWidget* page : {build_start_page(), build_update_or_add_page(), build_name_page(), build_hosts_page(),
                        build_host_info_page(), build_slp_page()}) {
    nbkMain_->addWidget(page);
  }
  const WizardButtons buttons = lay_out_wizard(this, nbkMain_);
  btnBack = buttons.back;
  btnNext = buttons.next;
  btnCancel = buttons.cancel;
  connect(btnBack, &QPushButton::clicked, this, [this] { back(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { next(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  setFixedSize(560, 420);
}

QWidget* TfrmWizard::build_start_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(text("This wizard will help you add or update Pellanor virtual printer ports.", page));
  layout->addWidget(text("To begin, click Next.", page));
  layout->addStretch();
  return page;
}

QWidget* TfrmWizard::build_update_or_add_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(text("Do you want to update an existing virtual printer port or add a new one?", page));
  btnAddVPrinter = new QRadioButton("&Add a new virtual printer port", page);
  btnUpdateVPrinter = new QRadioButton("&Update this virtual printer port:", page);
  lstVPrinters = new QListWidget(page);
  btnAddVPrinter->setChecked(true);
  lstVPrinters->setEnabled(false);
  for (QWidget* widget : std::initializer_list<QWidget*>{btnAddVPrinter, btnUpdateVPrinter, lstVPrinters})
    layout->addWidget(widget);
  // toggled fires whenever Add gains or loses its check, so choosing Update also passes through
  // here and enables the list.
  connect(btnAddVPrinter, &QRadioButton::toggled, this, [this] { OnChangeAddUpdate(); });
  connect(lstVPrinters, &QListWidget::itemSelectionChanged, this, [this] { OnChangeAddUpdate(); });
  return page;
}

QWidget* TfrmWizard::build_name_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(text("Enter or change the name for the virtual printer port.", page));
  edtVPrinterName = new QLineEdit(page);
  auto* form = new QFormLayout;
  form->addRow("Name:", edtVPrinterName);
  layout->addLayout(form);
  layout->addStretch();
  // Each keystroke writes the name into the model at once, and an empty name disables Next.
  connect(edtVPrinterName, &QLineEdit::textChanged, this, [this](const QString& name) {
    btnNext->setEnabled(!name.isEmpty());
    model_.SetName(name.toStdString());
  });
  return page;
}

QWidget* TfrmWizard::build_hosts_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      text("Enter the following information about the print destination(s).  Each may be a network "
           "printer or LPD server.  If there is more than one destination, Pellanor will try each "
           "destination in turn.",
           page));
  // Made in the order shown, which is the order of Tab.
  edtHostAddress = new QLineEdit(page);
  cbxHostProtocol = new QComboBox(page);
  edtHostPort = new QLineEdit(page);
  // The validator only limits the field to five digits; parse_port rejects 0 and values above
  // 65535 when the Add button is evaluated.
  edtHostPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), edtHostPort));
  btnAddHost = new QPushButton("Add Destination", page);
  btnAddHost->setEnabled(false);
  auto* form = new QFormLayout;
  form->addRow("Address:", edtHostAddress);
  form->addRow("Protocol:", cbxHostProtocol);
  form->addRow("Port:", edtHostPort);
  form->addRow("", btnAddHost);
  layout->addLayout(form);
  lvwHosts = destination_list(page);
  btnMoveUp = new QToolButton(page);
  btnMoveDn = new QToolButton(page);
  btnDeleteHost = new QToolButton(page);
  btnMoveUp->setArrowType(Qt::UpArrow);
  btnMoveDn->setArrowType(Qt::DownArrow);
  btnDeleteHost->setText("X");
  auto* side = new QVBoxLayout;
  for (QToolButton* button : {btnMoveUp, btnMoveDn, btnDeleteHost}) {
    button->setEnabled(false);
    side->addWidget(button);
  }
  side->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(lvwHosts);
  row->addLayout(side);
  layout->addLayout(row);
  cbxMulticast = new QCheckBox("Multicast/Broadcast", page);
  layout->addWidget(cbxMulticast);
  connect(edtHostAddress, &QLineEdit::textChanged, this, [this] { OnHostInfoChange(false); });
  connect(edtHostPort, &QLineEdit::textChanged, this, [this] { OnHostInfoChange(false); });
  // A port the user typed is kept when the protocol changes; an emptied field takes defaults again.
  connect(edtHostPort, &QLineEdit::textEdited, this, [this](const QString& port) { port_typed_ = !port.isEmpty(); });
  connect(cbxHostProtocol, &QComboBox::currentIndexChanged, this, [this] { OnHostInfoChange(true); });
  connect(btnAddHost, &QPushButton::clicked, this, [this] { btnAddHostClick(); });
  connect(lvwHosts, &QTreeWidget::itemSelectionChanged, this, [this] { lvwHostsChange(); });
  connect(btnMoveUp, &QToolButton::clicked, this, [this] { move_selected(-1); });
  connect(btnMoveDn, &QToolButton::clicked, this, [this] { move_selected(+1); });
  connect(btnDeleteHost, &QToolButton::clicked, this, [this] { delete_selected(); });
  return page;
}

QTableView* TfrmWizard::build_grid(OptionGridModel* model) {
  auto* grid = new QTableView;
  grid->setModel(model);
  grid->setItemDelegateForColumn(1, new OptionGridDelegate(grid));
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With AllEditTriggers any click or key on a value cell opens its editor straight away.
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // A value refused in the model's setData surfaces here as a warning box.
  model->on_refused = [this](const OptionRefusal& refusal) {
    warn(QString::fromStdString(refusal.text), QString::fromStdString(refusal.caption));
  };
  return grid;
}

QWidget* TfrmWizard::build_host_info_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      text("Each print destination has certain attributes which may be set according to your needs.  "
           "Select a print destination and use the table below to set its attributes.",
           page));
  lvwHostSetup = destination_list(page);
  lvwHostSetup->setMaximumHeight(90);
  nv_model_ = new OptionGridModel(this);
  grdProtNV = build_grid(nv_model_);
  layout->addWidget(lvwHostSetup);
  layout->addWidget(grdProtNV);
  connect(lvwHostSetup, &QTreeWidget::itemSelectionChanged, this, [this] { lvwHostSetupChange(); });
  return page;
}

QWidget* TfrmWizard::build_slp_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      text("Each print destination has certain attributes which may be set according to your needs.  "
           "Use the table below to set general protocol options which will be applied to each dynamic "
           "destination. Some destinations may interpret protocol options differently.",
           page));
  layout->addWidget(text("Choose the Protocol options for the dynamically created destinations:", page));
  opt_model_ = new OptionGridModel(this);
  grdProtOpt = build_grid(opt_model_);
  layout->addWidget(grdProtOpt);
  return page;
}

WizardPage TfrmWizard::page() const { return static_cast<WizardPage>(nbkMain_->currentIndex()); }

void TfrmWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when the window is restored.
  // Only a show made by the program reloads the queue list and picks the start page.
  if (!event->spontaneous()) FormShow();
}

void TfrmWizard::FormShow() {
  fill_queue_list();
  // start_page_ names the first page by caption, and an unknown caption falls back to Start. When
  // the name page comes first, the queue to update is taken by id, or failing that by a
  // case-insensitive name match, so the name page shows its name.
  const std::optional<WizardPage> start = page_by_caption(start_page_.toStdString());
  if (start == WizardPage::Name && queue_id_to_update_ != 0) {
    if (model_.take_queue(queue_id_to_update_)) take_queue_up();
  } else if (start == WizardPage::Name && !queue_to_update_.isEmpty()) {
    for (const TcvnQueue* queue : model_.listed_queues()) {
      if (QString::fromStdString(queue->Name).compare(queue_to_update_, Qt::CaseInsensitive) == 0) {
        (void)model_.take_queue(queue->Id);  // a listed queue is always taken
        take_queue_up();
        break;
      }
    }
  }
  show_page(start.value_or(WizardPage::Start));
  // The box is disabled on each show, even after take_queue_up enabled it for a multicast queue.
  // The hosts page enables it again when it lists more than one destination.
  cbxMulticast->setEnabled(false);
}

void TfrmWizard::show_page(WizardPage page) {
  nbkMain_->setCurrentIndex(static_cast<int>(page));
  page_entered(page);
}

void TfrmWizard::page_entered(WizardPage page) {
  const WizardPageRow& row = page_row(page);
  btnBack->setEnabled(row.back.has_value());
  set_next_caption(btnNext, row.next_text);
  // Next starts enabled, and each case below narrows that for its own page.
  btnNext->setEnabled(true);
  switch (page) {
    case WizardPage::UpdateOrAdd: OnChangeAddUpdate(); break;
    case WizardPage::Name:
      edtVPrinterName->setText(model_.queue() ? QString::fromStdString(model_.queue()->Name) : QString());
      btnNext->setEnabled(!edtVPrinterName->text().isEmpty());
      edtVPrinterName->setFocus();
      break;
    case WizardPage::Hosts:
      // Protocols and destination rows are rebuilt from the model on each entry. The multicast box
      // is only ever enabled here, never disabled.
      fill_protocols();
      fill_hosts();
      if (lvwHosts->topLevelItemCount() > 1) cbxMulticast->setEnabled(true);
      btnNext->setEnabled(lvwHosts->topLevelItemCount() > 0);
      edtHostAddress->setFocus();
      break;
    case WizardPage::HostInfo: fill_host_setup(); break;
    case WizardPage::SlpOptions:
      if (TcvnQueue* queue = model_.queue()) {
        // The options grid is bound to the taken queue and its protocol. With no queue the grid
        // keeps whatever target it had.
        opt_model_->set_target(queue_target(*queue, model_.cache().FindProtocol(queue->GetProtocol())));
      }
      break;
    case WizardPage::Start: break;
  }
}

void TfrmWizard::take_queue_up() {
  const TcvnQueue* queue = model_.queue();
  // The box is enabled and checked only for a queue whose DestinationType is kMulticast; otherwise
  // both are cleared.
  const bool multicast = queue && queue->DestinationType == PortWizardModel::kMulticast;
  cbxMulticast->setEnabled(multicast);
  cbxMulticast->setChecked(multicast);
}

void TfrmWizard::next() {
  switch (page()) {
    case WizardPage::Start:
      // With no queues in the cache there is nothing to update, so the add-or-update page is
      // skipped.
      if (!model_.cache().QueueObjects.empty()) return show_page(WizardPage::UpdateOrAdd);
      if (model_.take_new_queue(true)) take_queue_up();
      return show_page(WizardPage::Name);
    case WizardPage::UpdateOrAdd: {
      const bool taken =
          btnAddVPrinter->isChecked()
              ? model_.take_new_queue(false)
              : lstVPrinters->currentItem() && model_.take_queue(lstVPrinters->currentItem()->data(kIdRole).toUInt());
      // If the model does not take a queue, the wizard stays on this page.
      if (!taken) return;
      take_queue_up();
      return show_page(WizardPage::Name);
    }
    case WizardPage::Name:
      // An SLP port skips both destination pages and goes to the options page after
      // default_missing_slp_options.
      if (!model_.slp()) return show_page(WizardPage::Hosts);
      model_.default_missing_slp_options();
      return show_page(WizardPage::SlpOptions);
    case WizardPage::Hosts:
      // A disabled box leaves the model's multicast setting as it is.
      if (cbxMulticast->isEnabled()) model_.set_multicast(cbxMulticast->isChecked());
      return show_page(WizardPage::HostInfo);
    case WizardPage::HostInfo:
    // Both of these are last pages, so Next finishes from either.
    case WizardPage::SlpOptions: return finish();
  }
}

void TfrmWizard::back() {
  // A page with no back entry in the table does nothing.
  if (const std::optional<WizardPage> back = page_row(page()).back) show_page(*back);
}

void TfrmWizard::finish() {
  if (page() == WizardPage::HostInfo) {
    // When the check names a destination, its row is selected first, which binds the grid to that
    // destination's options before the warning shows.
    if (const std::optional<FinishRefusal> refusal = model_.finish_check()) {
      for (int i = 0; i < lvwHostSetup->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvwHostSetup->topLevelItem(i);
        if (item->data(0, kIdRole).toUInt() == refusal->destination) lvwHostSetup->setCurrentItem(item);
      }
      warn(QString::fromStdString(refusal->refusal.text), QString::fromStdString(refusal->refusal.caption));
      return;
    }
  }
  clear_grids();
  // What was taken stays taken; the window reloads it either way, and the user learns what not.
  if (!model_.finish()) {
    warn(QString("The virtual printer port could not be saved whole. ") + kStoreUnwritableText, "Pellanor");
  }
  // The dialog is accepted even after the save warning, so the caller reloads in both cases.
  done(QDialog::Accepted);
}

// The grids point into the cache; they let go before it reloads.
void TfrmWizard::clear_grids() {
  nv_model_->set_target({});
  opt_model_->set_target({});
}

void TfrmWizard::reject() {
  clear_grids();
  model_.Cancel();
  // The result code 2 differs from Rejected (0) and Accepted (1). Esc also reaches this override
  // through QDialog, so every cancel path clears the grids and calls Cancel.
  done(2);
}

void TfrmWizard::keyPressEvent(QKeyEvent* event) {
  // Delete removes the selected destination only while the hosts list has focus; every other key
  // goes to QDialog.
  if (event->key() == Qt::Key_Delete && lvwHosts->hasFocus()) {
    delete_selected();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmWizard::fill_queue_list() {
  lstVPrinters->clear();
  for (const TcvnQueue* queue : model_.listed_queues()) {
    auto* item = new QListWidgetItem(QString::fromStdString(queue->Name), lstVPrinters);
    item->setData(kIdRole, queue->Id);
  }
}

void TfrmWizard::OnChangeAddUpdate() {
  const bool add = btnAddVPrinter->isChecked();
  lstVPrinters->setEnabled(!add);
  // The guard keeps these widgets' signals from changing Next while another page is current.
  if (page() == WizardPage::UpdateOrAdd) btnNext->setEnabled(add || !lstVPrinters->selectedItems().isEmpty());
}

void TfrmWizard::fill_protocols() {
  // Blocking signals keeps clear and setCurrentIndex(-1) from firing currentIndexChanged, which
  // would fill in a protocol's default port. OnHostInfoChange(false) then refreshes the Add button
  // once.
  const QSignalBlocker quiet(cbxHostProtocol);
  cbxHostProtocol->clear();
  for (const auto& protocol : model_.cache().ProtocolObjects) {
    cbxHostProtocol->addItem(QString::fromStdString(protocol->Name), protocol->Id);
  }
  // Index -1 leaves no protocol chosen, so Add stays disabled until the user picks one.
  cbxHostProtocol->setCurrentIndex(-1);
  OnHostInfoChange(false);
}

void TfrmWizard::fill_hosts() {
  fill_rows(lvwHosts, model_.destination_rows());
  const TcvnQueue* queue = model_.queue();
  // The box is checked only when the queue has more than one destination and its type is
  // kMulticast.
  cbxMulticast->setChecked(queue && queue->DestinationCount() > 1 &&
                           queue->DestinationType == PortWizardModel::kMulticast);
  lvwHostsChange();
}

void TfrmWizard::OnHostInfoChange(bool protocol_changed) {
  // A protocol change fills in that protocol's Port unless the user has typed a port. For example,
  // a typed 9100 stays when the protocol changes, while an emptied field takes the new default.
  if (protocol_changed && !port_typed_) {
    if (const TcvnProtocol* protocol = model_.cache().FindProtocol(cbxHostProtocol->currentData().toUInt()))
      edtHostPort->setText(QString::number(protocol->Port));
  }
  // Add needs an address, a port that parses to 1..65535 and a chosen protocol. For example, "0"
  // or "70000" keeps the button disabled.
  btnAddHost->setEnabled(!edtHostAddress->text().isEmpty() && parse_port(edtHostPort->text().toStdString()) &&
                         cbxHostProtocol->currentIndex() >= 0);
}

void TfrmWizard::btnAddHostClick() {
  const std::optional<std::uint16_t> port = parse_port(edtHostPort->text().toStdString());
  if (!port || cbxHostProtocol->currentIndex() < 0) return;
  const auto result =
      model_.AddDestination(edtHostAddress->text().toStdString(), cbxHostProtocol->currentData().toUInt(), *port);
  // A duplicate only warns, and the typed fields stay for correction. Any other result rebuilds
  // the list from the model.
  if (result == PortWizardModel::AddResult::Duplicate) {
    warn("Each print host must be unique.  Check the information you have entered.", "Pellanor");
    return;
  }
  fill_hosts();
  if (lvwHosts->topLevelItemCount() > 1) cbxMulticast->setEnabled(true);
  if (lvwHosts->topLevelItemCount() > 0) btnNext->setEnabled(true);
}

void TfrmWizard::lvwHostsChange() {
  QTreeWidgetItem* item = lvwHosts->currentItem();
  // row is -1 with no selection. Up needs a row above the selected one, and down needs a row below
  // it.
  const int row = item && item->isSelected() ? lvwHosts->indexOfTopLevelItem(item) : -1;
  btnMoveUp->setEnabled(row > 0);
  btnMoveDn->setEnabled(row >= 0 && row + 1 < lvwHosts->topLevelItemCount());
  btnDeleteHost->setEnabled(row >= 0);
}

void TfrmWizard::move_selected(int step) {
  const std::uint32_t id = selected_id(lvwHosts);
  const TcvnQueue* queue = model_.queue();
  if (id == 0 || !queue) return;
  // The id is matched against the queue's own destination order, and the model moves the
  // destination by that index.
  for (std::size_t i = 0; i < queue->DestinationCount(); ++i) {
    if (queue->DestinationAt(std::int64_t(i)) == id) model_.move_destination(i, step);
  }
  fill_hosts();
  // The list is rebuilt, so the moved destination is found again by id and reselected; repeated
  // clicks keep moving the same one.
  for (int i = 0; i < lvwHosts->topLevelItemCount(); ++i) {
    if (lvwHosts->topLevelItem(i)->data(0, kIdRole).toUInt() == id) lvwHosts->setCurrentItem(lvwHosts->topLevelItem(i));
  }
}

void TfrmWizard::delete_selected() {
  const std::uint32_t id = selected_id(lvwHosts);
  if (id == 0) return;
  model_.delete_destination(id);
  fill_hosts();
  // With one destination or none, multicast no longer applies, so the box is cleared and disabled.
  if (lvwHosts->topLevelItemCount() <= 1) {
    cbxMulticast->setChecked(false);
    cbxMulticast->setEnabled(false);
  }
  btnNext->setEnabled(lvwHosts->topLevelItemCount() > 0);
}

void TfrmWizard::fill_host_setup() {
  fill_rows(lvwHostSetup, model_.destination_rows());
  // The first destination is selected so the grid shows its options as soon as the page appears.
  if (lvwHostSetup->topLevelItemCount() > 0) lvwHostSetup->setCurrentItem(lvwHostSetup->topLevelItem(0));
  lvwHostSetupChange();
}

void TfrmWizard::lvwHostSetupChange() {
  TcvnDestination* destination = model_.cache().FindDestination(selected_id(lvwHostSetup));
  // No selection, or an id not in the cache, empties the grid.
  if (!destination) return nv_model_->set_target({});
  nv_model_->set_target(destination_target(*destination, model_.cache().FindProtocol(destination->Protocol)));
}

}  // namespace deskpane
