/*
 * Builds and runs the three-page printer wizard. The printer list is handed in, the queue list
 * comes from the cache's queues not marked deleted, and kPrinterWizardPages decides Back, Next and
 * the button text. update_next enables Next only when the page's choice is made, and next() does
 * nothing while Next is disabled, so finish can pick the printer by the combo box's row. finish
 * reads the port name, binds with a password prompt installed for that call only, then writes the
 * Printer Map; once the port name is read, the dialog closes as accepted whatever the result.
 */
#include "deskpane/printer_wizard/printer_wizard_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "deskpane/dialogs/plain_text.h"
#include "deskpane/printer_wizard/printer_binding.h"
#include "deskpane/wizard_frame/wizard_frame.h"
#include "platform/spooler/password_prompt.h"

namespace deskpane {
namespace {

// Word-wrapped labels go first; when list is given, a caption and a combo box follow, and the box
// is handed back through list so the caller can fill it.
QWidget* page_of(std::initializer_list<QString> texts, const QString& label = {}, QComboBox** list = nullptr) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  for (const QString& text : texts) {
    auto* shown = new QLabel(text, page);
    shown->setWordWrap(true);
    layout->addWidget(shown);
  }
  if (list) {
    layout->addWidget(new QLabel(label, page));
    *list = new QComboBox(page);
    layout->addWidget(*list);
  }
  layout->addStretch();
  return page;
}

// Indexes the table by the enum's value, so kPrinterWizardPages must list the pages in enum order.
const PrinterWizardPageRow& row_of(PrinterWizardPage page) { return kPrinterWizardPages[static_cast<int>(page)]; }

}  // namespace

// On failure the error text is set, but whatever printers() returned is still returned; error is
// left untouched on success.
std::vector<platform::spooler::PrinterInfo> load_local_printers(QString& error) {
  std::error_code ec;
  std::vector<platform::spooler::PrinterInfo> printers = platform::spooler::current_spooler()->printers(ec);
  if (ec) error = "The printers cannot be listed: " + QString::fromStdString(ec.message());
  return printers;
}

TfrmPrinterWizard::TfrmPrinterWizard(const TcvnObjectMgr& cache, std::vector<platform::spooler::PrinterInfo> printers,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), printers_(std::move(printers)) {
  setWindowTitle("Pellanor Setup Printer Wizard");
  warn = [this](const QString& text, const QString& caption) { plain_box(this, QMessageBox::Warning, caption, text); };
  // Returns nothing when the user cancels the input box.
  ask_password = [this](const QString& prompt) -> std::optional<QString> {
    bool given = false;
    const QString password = QInputDialog::getText(this, "Pellanor", prompt, QLineEdit::Password, {}, &given);
    if (!given) return std::nullopt;
    return password;
  };
  // Pages are added in PrinterWizardPage order, because page() and show_page treat the stack index
  // as the enum value.
  nbkMain_ = new QStackedWidget(this);
  nbkMain_->addWidget(
      page_of({"This wizard will help you setup an existing printer to use Pellanor", "To begin, click Next."}));
  nbkMain_->addWidget(page_of({"The following list shows the printers you currently have installed.  Select the "
                               "printer you would like to have print through Pellanor."},
                              "Printers:", &cbxPrinters));
  nbkMain_->addWidget(page_of({"Select the Virtual Printer you want to be the destination of the printer you "
                               "have selected."},
                              "Virtual Printers:", &cbxVPrinters));
  // printers_ and cbxPrinters share row order, and finish picks the printer by that row.
  for (const auto& printer : printers_)
    cbxPrinters->addItem(QString::fromStdString(platform::spooler::printer_name_of(printer)));
  // No printer is preselected, so Next stays disabled on ChoosePrinter until the user picks one.
  cbxPrinters->setCurrentIndex(-1);
  for (const auto& queue : cache.QueueObjects) {
    // Each item carries the queue id as its data, and finish writes that id, so two queues with
    // one name stay apart.
    if (!queue->is_deleted()) cbxVPrinters->addItem(QString::fromStdString(queue->Name), queue->Id);
  }
  const WizardButtons buttons = lay_out_wizard(this, nbkMain_);
  btnBack = buttons.back;
  btnNext = buttons.next;
  btnCancel = buttons.cancel;
  connect(btnBack, &QPushButton::clicked, this, [this] { back(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { next(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(cbxPrinters, &QComboBox::currentIndexChanged, this, [this] { update_next(); });
  setFixedSize(480, 300);
  show_page(PrinterWizardPage::Start);
}

// Cancel, Escape and the window's close write nothing.
void TfrmPrinterWizard::reject() { done(2); }

PrinterWizardPage TfrmPrinterWizard::page() const { return static_cast<PrinterWizardPage>(nbkMain_->currentIndex()); }

void TfrmPrinterWizard::show_page(PrinterWizardPage page) {
  nbkMain_->setCurrentIndex(static_cast<int>(page));
  const PrinterWizardPageRow& row = row_of(page);
  btnBack->setEnabled(row.back.has_value());
  set_next_caption(btnNext, row.next_text);
  // Entering ChooseQueue reselects the first queue every time, so a list with any queue lets
  // Finished proceed.
  if (page == PrinterWizardPage::ChooseQueue && cbxVPrinters->count() > 0) cbxVPrinters->setCurrentIndex(0);
  update_next();
}

// A printer must be chosen to go on, and a queue to finish.
void TfrmPrinterWizard::update_next() {
  switch (page()) {
    case PrinterWizardPage::Start: return btnNext->setEnabled(true);
    case PrinterWizardPage::ChoosePrinter: return btnNext->setEnabled(cbxPrinters->currentIndex() >= 0);
    case PrinterWizardPage::ChooseQueue: return btnNext->setEnabled(cbxVPrinters->currentIndex() >= 0);
  }
}

void TfrmPrinterWizard::next() {
  // next() is public and can be called while the button is disabled, so the check is repeated
  // here.
  if (!btnNext->isEnabled()) return;
  if (const std::optional<PrinterWizardPage> next = row_of(page()).next) return show_page(*next);
  finish();
}

void TfrmPrinterWizard::back() {
  if (const std::optional<PrinterWizardPage> back = row_of(page()).back) show_page(*back);
}

void TfrmPrinterWizard::finish() {
  const std::optional<std::string> port = read_port_name();
  if (!port) {
    warn("The Pellanor port is not installed or its name cannot be read; no printer was changed.", "Pellanor");
    return;
  }
  // ChoosePrinter let the user go on only with a row chosen, so the index is at least 0 here.
  const platform::spooler::PrinterInfo& printer = printers_[std::size_t(cbxPrinters->currentIndex())];
  const std::string name = platform::spooler::printer_name_of(printer);
  // The prompt is installed only around the bind and cleared right after, so later spooler calls
  // do not reach this dialog.
  platform::spooler::set_password_prompt([this](std::string_view prompt) -> std::optional<std::string> {
    const std::optional<QString> password = ask_password(QString::fromUtf8(prompt.data(), int(prompt.size())));
    if (!password) return std::nullopt;
    return password->toStdString();
  });
  std::error_code ec;
  const BindResult result = bind_printer_to_port(printer, *port, ec);
  platform::spooler::set_password_prompt({});
  if (result == BindResult::NoRights) {
    warn("Access is Denied, please see your netword administrator to obtain sufficient permissions.", "Pellanor");
  } else if (result == BindResult::Failed) {
    warn("Unknown Printer Error...\n" + QString::fromStdString(ec.message()),
         "Pellanor PWizard: Write SetPrinter() Failed...");
  } else if (!write_printer_map(name, cbxVPrinters->currentData().toUInt())) {
    warn(QString::fromStdString(name), "Pellanor::PWizard: Write PMap Failed...");
  }
  // Any bind result closes the dialog as accepted; only a missing port name keeps it open.
  done(QDialog::Accepted);
}

}  // namespace deskpane
