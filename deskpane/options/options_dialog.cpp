/*
 * Shows and stores the automatic deletion settings and switches the failure notice. The
 * constructor builds the controls, shows the stored settings and restores the window position.
 * FormActivate enables the day and count fields from the two deletion boxes, and runs again on
 * each activation and click. The failure box reaches the caller's callback at each click, while
 * deletion settings are written only on OK.
 */
#include "deskpane/options/options_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "deskpane/settings/app_settings.h"
#include "deskpane/settings/form_position.h"
#include "platform/msgbox/msgbox.h"

namespace deskpane {
namespace {

// The window's position is restored and saved under this key.
const char* const kFormName = "frmGenOptions";

QSpinBox* spin(int lowest, int highest, int step, const char* object_name, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(object_name);
  box->setRange(lowest, highest);
  box->setSingleStep(step);
  // Without wrapping, stepping past either end stops at the bound instead of jumping to the other
  // end.
  box->setWrapping(false);
  return box;
}

}  // namespace

TfrmGenOptions::TfrmGenOptions(bool failure_notification, std::function<void(bool)> set_failure_notification,
                               QWidget* parent)
    : QDialog(parent), set_failure_notification_(std::move(set_failure_notification)) {
  setObjectName("frmGenOptions");
  setWindowTitle("Pellanor Options");
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  auto* general = new QWidget;
  auto* page = new QVBoxLayout(general);

  auto* deletion = new QGroupBox("Job Deletion", general);
  auto* grid = new QGridLayout(deletion);
  days_before_ = new QLabel("Automatically delete print jobs after wait of", deletion);
  updDays_ = spin(0, 7, 1, "updDays", deletion);
  days_after_ = new QLabel("days.", deletion);
  grid->addWidget(days_before_, 0, 0);
  grid->addWidget(updDays_, 0, 1);
  grid->addWidget(days_after_, 0, 2);
  cbAutoDelete_ = new QCheckBox("Automatically delete after &print without wait.", deletion);
  cbAutoDelete_->setObjectName("cbAutoDelete");
  grid->addWidget(cbAutoDelete_, 1, 0, 1, 3);
  cbJobCountDelete_ = new QCheckBox("Automatically delete jobs when &count exceeds", deletion);
  cbJobCountDelete_->setObjectName("cbJobCountDelete");
  // The kept-jobs count moves in steps of ten between kFewestKept and kMostKept.
  updJobs_ = spin(kFewestKept, kMostKept, 10, "updJobs", deletion);
  grid->addWidget(cbJobCountDelete_, 2, 0);
  grid->addWidget(updJobs_, 2, 1);
  grid->addWidget(new QLabel("jobs.", deletion), 2, 2);
  page->addWidget(deletion);

  auto* failure = new QGroupBox("Failure Notification", general);
  auto* failure_layout = new QVBoxLayout(failure);
  cbFailNotification_ = new QCheckBox("&Enable Automatic Failure Notification", failure);
  cbFailNotification_->setObjectName("cbFailNotification");
  // The failure box's state comes from the caller, not from the deletion store.
  cbFailNotification_->setChecked(failure_notification);
  failure_layout->addWidget(cbFailNotification_);
  page->addWidget(failure);
  pages->addTab(general, "General");
  layout->addWidget(pages);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);

  show_stored();
  // The count stays disabled until FormActivate, at the end, sets both fields from the boxes'
  // states.
  enable_jobs(false);

  connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(cbAutoDelete_, &QCheckBox::clicked, this, [this] { cbAutoDeleteClick(cbAutoDelete_); });
  connect(cbJobCountDelete_, &QCheckBox::clicked, this, [this] { cbAutoDeleteClick(cbJobCountDelete_); });
  // Each click takes effect at once, whether or not OK follows; a null callback is skipped.
  connect(cbFailNotification_, &QCheckBox::clicked, this, [this](bool on) {
    if (set_failure_notification_) set_failure_notification_(on);
  });
  layout->setSizeConstraint(QLayout::SetFixedSize);
  (void)restore_form_position(*this, kFormName, false);
  FormActivate();
}

bool TfrmGenOptions::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TfrmGenOptions::FormActivate() {
  // Trace: with on-print checked, both fields are disabled; with count checked alone, only the
  // count is enabled; with neither, only the days are.
  enable_jobs(!cbAutoDelete_->isChecked() && cbJobCountDelete_->isChecked());
  enable_days(!cbAutoDelete_->isChecked() && !cbJobCountDelete_->isChecked());
}

// The two deletion switches exclude each other.
void TfrmGenOptions::cbAutoDeleteClick(QCheckBox* clicked) {
  // clicked fires only on user clicks, not on setChecked, so unchecking the other box here sends
  // no click back.
  QCheckBox* other = clicked == cbAutoDelete_ ? cbJobCountDelete_ : cbAutoDelete_;
  if (clicked->isChecked()) other->setChecked(false);
  FormActivate();
}

void TfrmGenOptions::enable_days(bool on) {
  for (QWidget* control :
       {static_cast<QWidget*>(updDays_), static_cast<QWidget*>(days_before_), static_cast<QWidget*>(days_after_)}) {
    control->setEnabled(on);
  }
}

void TfrmGenOptions::enable_jobs(bool on) { updJobs_->setEnabled(on); }

void TfrmGenOptions::show_stored() {
  const AutoDeleteSettings stored = read_auto_delete_settings();
  updDays_->setValue(stored.days);
  cbAutoDelete_->setChecked(stored.on_print);
  // The count switch shows off whenever on-print is stored, keeping the two exclusive even if the
  // store has both.
  cbJobCountDelete_->setChecked(stored.on_count && !stored.on_print);
  updJobs_->setValue(stored.keep);
}

// Settings that cannot be stored are not in force (the automatic deletion reads the store):
// the box says so, and the dialog stays open with the settings as they are stored.
void TfrmGenOptions::btnOKClick() {
  AutoDeleteSettings settings;
  settings.days = updDays_->value();
  settings.on_print = cbAutoDelete_->isChecked();
  settings.on_count = cbJobCountDelete_->isChecked();
  settings.keep = updJobs_->value();
  // A returned reason means nothing was stored.
  if (const std::optional<std::string> refusal = write_auto_delete_settings(settings)) {
    // Reloading the stored values and recomputing the fields makes the dialog show what is really
    // in force.
    show_stored();
    FormActivate();
    platform::msgbox::show(
        {"Pellanor", "The options could not be saved: " + *refusal + ".\nThe options now shown are those stored.",
         platform::msgbox::Icon::Warning, platform::msgbox::Buttons::Ok});
    return;
  }
  // The position is saved only after a successful write.
  save_form_position(*this, kFormName, false);
  accept();
}

}  // namespace deskpane
