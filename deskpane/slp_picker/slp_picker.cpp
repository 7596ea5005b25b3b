/*
 * Builds the picker dialog, fills its list from the job's candidates and sends exactly one answer
 * through send_answer. load_job must run after construction: it reads the texts and parses the
 * candidates once, and each window activation rebuilds the list from them. Selecting a row fills
 * the property grid with that candidate's attributes. OK sends the selection, while Cancel, Escape
 * and the close box ask first and then send the cancel. The answered_ flag lets every later way
 * out, the destructor included, close without sending again.
 */
#include "deskpane/slp_picker/slp_picker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "deskpane/dialogs/plain_text.h"
#include "deskpane/settings/form_position.h"
#include "deskpane/slp_picker/slp_answer.h"
#include "platform/msgbox/msgbox.h"

namespace deskpane {
namespace {

const char* const kFormName = "frmSlpPicker";
// Height of each property grid row, in pixels.
constexpr int kRowHeight = 16;

void warn(const char* text) {
  platform::msgbox::show({"Pellanor", text, platform::msgbox::Icon::Warning, platform::msgbox::Buttons::Ok});
}

}  // namespace

TfrmSlpPicker::TfrmSlpPicker(std::uint32_t job, std::uint32_t thread, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      job_(job),
      thread_(thread) {
  setObjectName("frmSlpPicker");
  setWindowTitle("Nearby SLP Print Destinations");
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please select a printer for your print job.", this));
  lstDests_ = new QListWidget(this);
  lstDests_->setObjectName("lstDests");
  layout->addWidget(lstDests_, 1);
  auto* buttons = new QHBoxLayout;
  Button1_ = new QPushButton("&Ok", this);
  Button1_->setObjectName("Button1");
  Button1_->setToolTip("Select printer at left, then press");
  Button1_->setDefault(true);
  Button2_ = new QPushButton("&Cancel", this);
  Button2_->setObjectName("Button2");
  Button2_->setToolTip("Cancel the print job.");
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel("Properties of Selected Printer:", this));
  PropGrid_ = new QTableWidget(0, 2, this);
  PropGrid_->setObjectName("PropGrid");
  PropGrid_->horizontalHeader()->hide();
  PropGrid_->verticalHeader()->hide();
  // Both columns share the width the picker is given: names such as "color-supported" need it.
  PropGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  PropGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  PropGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PropGrid_->setToolTip("Property display for printer selected in top window...");
  PropGrid_->setEnabled(false);
  layout->addWidget(PropGrid_, 1);
  // The default size, which a stored place and size replace just below.
  resize(300, 360);

  // Every change of the current row refills the property grid.
  connect(lstDests_, &QListWidget::currentRowChanged, this, [this] { lstDestsClick(); });
  // A printer chosen with the mouse or the keys enables OK; Return then answers, as OK does.
  connect(lstDests_, &QListWidget::itemSelectionChanged, this,
          [this] { Button1_->setEnabled(!lstDests_->selectedItems().isEmpty()); });
  connect(Button1_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Button2_, &QPushButton::clicked, this, [this] { (void)CancelClick(); });
  (void)restore_form_position(*this, kFormName, true);
}

TfrmSlpPicker::~TfrmSlpPicker() {
  // An unanswered picker being destroyed, e.g. at the program's end, sends the cancel; after any
  // answer nothing more is sent.
  if (!answered_) send_answer(std::nullopt);
}

bool TfrmSlpPicker::load_job() {
  const auto texts = read_slp_texts(job_);
  if (!texts) {
    // The job is gone, so the cancel goes at once, and answered_ keeps the destructor from sending
    // a second one.
    send_answer(std::nullopt);
    return false;
  }
  candidate_text_ = texts->candidates;
  attributes_ = texts->attributes;
  // Parsed once here; activations only rebuild the list from this result.
  candidates_ = parse_slp_candidates(candidate_text_);
  FormActivate();
  return true;
}

bool TfrmSlpPicker::event(QEvent* event) {
  // The list is rebuilt before the base class handles the event, and the event is passed on either
  // way.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

// At every activation the list is built anew: no selection, OK disabled.
void TfrmSlpPicker::FormActivate() {
  // The selection goes with the old items, so after coming back from another window the user
  // chooses again.
  lstDests_->clear();
  for (const SlpCandidate& candidate : candidates_.listed) {
    const QString text = QString::fromStdString(candidate.selection_text());
    auto* item = new QListWidgetItem(text, lstDests_);
    item->setToolTip(plain_tooltip(text));
  }
  // Stays disabled until itemSelectionChanged reports a selection.
  Button1_->setEnabled(false);
}

void TfrmSlpPicker::lstDestsClick() {
  const int row = lstDests_->currentRow();
  PropGrid_->clearContents();
  // With no current row, e.g. after the list was cleared, the grid stays empty.
  if (row < 0 || row >= static_cast<int>(candidates_.listed.size())) return;
  const auto entries = slp_attributes_of(attributes_, candidates_.listed[static_cast<std::size_t>(row)]);
  // One heading row, plus one row per attribute or a single "N/A" row when there are none: 3
  // attributes give 4 rows, and none give 2.
  PropGrid_->setRowCount(static_cast<int>(std::max<std::size_t>(entries.size(), 1)) + 1);
  PropGrid_->setItem(0, 0, new QTableWidgetItem("Attr Name:"));
  PropGrid_->setItem(0, 1, new QTableWidgetItem("Attr Value(s)"));
  if (entries.empty()) {
    PropGrid_->setItem(1, 0, new QTableWidgetItem("N/A"));
    PropGrid_->setItem(1, 1, new QTableWidgetItem("No SLP Attributes provided..."));
  }
  // A cell too narrow for its text ends in "…"; its tool tip has the whole text.
  const auto cell = [](const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setToolTip(plain_tooltip(item->text()));
    return item;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PropGrid_->setItem(static_cast<int>(i) + 1, 0, cell(entries[i].first));
    PropGrid_->setItem(static_cast<int>(i) + 1, 1, cell(entries[i].second));
  }
  // The grid stays disabled until the first candidate is shown.
  PropGrid_->setEnabled(true);
}

void TfrmSlpPicker::OkClick() {
  const int row = lstDests_->currentRow();
  // A current row with no selected item, as after a Ctrl+click deselects it, sends nothing.
  if (row < 0 || row >= static_cast<int>(candidates_.listed.size()) || lstDests_->selectedItems().isEmpty()) return;
  // Answered before done(), so any later way out finds answered_ set and sends no cancel.
  send_answer(candidates_.listed[static_cast<std::size_t>(row)].selection_text());
  done(QDialog::Accepted);
}

bool TfrmSlpPicker::CancelClick() {
  // Once answered, closing goes ahead without asking.
  if (answered_) return true;
  const auto answer = platform::msgbox::show(
      {"Pellanor", kSlpCancelQuestion, platform::msgbox::Icon::Warning, platform::msgbox::Buttons::YesNo});
  // Any answer but Yes keeps the picker open with nothing sent.
  if (answer != platform::msgbox::Answer::Yes) return false;
  send_answer(std::nullopt);
  done(QDialog::Rejected);
  return true;
}

// Escape comes here: it is the Cancel button.
void TfrmSlpPicker::reject() {
  if (answered_) {
    // Already answered, so it closes as a plain dialog would.
    QDialog::reject();
    return;
  }
  (void)CancelClick();
}

void TfrmSlpPicker::closeEvent(QCloseEvent* event) {
  // CancelClick is asked only when unanswered; a No ignores the close and the picker stays open.
  if (answered_ || CancelClick()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TfrmSlpPicker::send_answer(const std::optional<std::string>& selection) {
  // Set before anything else, so no way out reached while the warning shows can send a second
  // answer.
  answered_ = true;
  // The place and size are saved with every answer, pick or cancel.
  SaveSettings();
  // The warning shows whenever answer_slp_pick returns false.
  if (!answer_slp_pick(job_, thread_, selection)) warn(kSlpPostFailedText);
}

void TfrmSlpPicker::SaveSettings() const { save_form_position(*this, kFormName, true); }

}  // namespace deskpane
