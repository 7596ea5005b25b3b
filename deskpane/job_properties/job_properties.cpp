/*
 * Builds and fills the read-only job properties dialog. The constructor makes both pages and keeps
 * pointers to the status tree and the two filter boxes. Each show fills the general page from the
 * cache's current job and rebuilds the history tree, filtered by the boxes. Toggling a box
 * rebuilds the tree. The Close button stores the boxes' states as app flags and closes, which
 * frees the dialog.
 */
#include "deskpane/job_properties/job_properties.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "deskpane/cache/object_manager.h"
#include "deskpane/dialogs/elided_label.h"
#include "deskpane/dialogs/frame_on_screen.h"
#include "deskpane/dialogs/plain_text.h"
#include "deskpane/icons/state_images.h"
#include "deskpane/job_properties/general_page.h"
#include "deskpane/job_properties/history_tree.h"
#include "deskpane/settings/app_settings.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

constexpr QSize kInitialSize(440, 420);

struct GeneralField {
  const char* caption;
  const char* object_name;
};

// fill_general_page and label_text find these labels by their object names, so a name changed here
// must be changed there too.
constexpr GeneralField kGeneralFields[] = {
    {"Name:", "lblJobName"},
    {"Status:", "lblStatus"},
    {"Submit Time:", "lblSubmitTime"},
    {"Scheduled Print Time:", "lblPrintTime"},
    {"Print Completed Time:", "lblCompleteTime"},
    {"User Name:", "lblUserName"},
    {"Host Name:", "lblHostName"},
    {"File Name:", "lblFileName"},
    {"Virtual Printer:", "lblPrintQueue"},
    {"Print Destination:", "lblPrintDest"},
};

QString short_date_time(const LocalDateTime& t) {
  const QLocale locale;
  // The date is built from the stored fields as they are, then shown in the user's locale's short
  // date and short time formats.
  const QDateTime value(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return locale.toString(value,
                         locale.dateFormat(QLocale::ShortFormat) + " " + locale.timeFormat(QLocale::ShortFormat));
}

// The image list of the history: hosts by how their job went (0 to 6), entries (7 to 9), the
// general node and parameter lines (10, 11 after a warning).
QIcon history_icon(int index, const QStyle& style) {
  switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return job_state_icon(index);
    // Index 6, reached by a success after a warning, shows the same image as 2.
    case 6: return job_state_icon(2);
    case 7: return style.standardIcon(QStyle::SP_MessageBoxInformation);
    case 8:
    case 11: return style.standardIcon(QStyle::SP_MessageBoxWarning);
    case 9: return style.standardIcon(QStyle::SP_MessageBoxCritical);
    // Covers 10, used by the general node and parameter lines, and any other index.
    default: return style.standardIcon(QStyle::SP_FileDialogInfoView);
  }
}

QTreeWidgetItem* node(const std::string& text, int icon, const QStyle& style) {
  const QString shown = QString::fromStdString(text);
  // The item has no parent yet; the tree or item it is added to owns it.
  auto* item = new QTreeWidgetItem({shown});
  item->setToolTip(0, plain_tooltip(shown));
  item->setIcon(0, history_icon(icon, style));
  return item;
}

}  // namespace

TfrmJobProps::TfrmJobProps(TcvnObjectMgr& cache, std::uint32_t job, QWidget* parent)
    : QDialog(parent), cache_(cache), job_(job) {
  setObjectName("frmJobProps");
  keep_frame_on_screen(*this);
  setWindowTitle("Properties");
  // The dialog deletes itself when closed, so callers must not keep or delete the pointer after
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  // The pages are built here so the member pointers are set before the first showEvent uses them.
  pages->addTab(build_general_page(), "General");
  pages->addTab(build_status_page(), "Status Information");
  layout->addWidget(pages);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close_button = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
  close_button->setObjectName("btnCancel");
  close_button->setDefault(true);
  // Only this button runs btnOkClick; other ways of closing the dialog store nothing.
  connect(close_button, &QPushButton::clicked, this, [this] { btnOkClick(); });
  layout->addWidget(buttons);
  // Long names and history lines get room when the user makes the dialog larger.
  setSizeGripEnabled(true);
  resize(kInitialSize);
}

QWidget* TfrmJobProps::build_general_page() {
  auto* page = new QWidget;
  page->setObjectName("tabGeneral");
  auto* form = new QFormLayout(page);
  for (const GeneralField& field : kGeneralFields) {
    auto* value = new ElidedLabel(page);
    value->setObjectName(field.object_name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(field.caption, value);
  }
  return page;
}

QWidget* TfrmJobProps::build_status_page() {
  auto* page = new QWidget;
  page->setObjectName("tabStatus");
  auto* layout = new QVBoxLayout(page);
  tvwStatus_ = new QTreeWidget(page);
  tvwStatus_->setObjectName("tvwStatus");
  tvwStatus_->setHeaderHidden(true);
  tvwStatus_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A line wider than the view scrolls instead of being cut.
  tvwStatus_->header()->setStretchLastSection(false);
  tvwStatus_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvwStatus_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(tvwStatus_, 1);
  cbxShowInformation_ = new QCheckBox("Show Information Messages", page);
  cbxShowInformation_->setObjectName("cbxShowInformation");
  cbxShowInformation_->setChecked(app_flag(kShowInformation, true));
  cbxShowDiagnostic_ = new QCheckBox("Show Diagnostic Messages", page);
  cbxShowDiagnostic_->setObjectName("cbxShowDiagnostic");
  cbxShowDiagnostic_->setChecked(app_flag(kShowDiagnostic, false));
  layout->addWidget(cbxShowInformation_);
  layout->addWidget(cbxShowDiagnostic_);
  for (QCheckBox* box : {cbxShowInformation_, cbxShowDiagnostic_}) {
    connect(box, &QCheckBox::toggled, this, [this] { rebuild_status_tree(); });
  }
  return page;
}

void TfrmJobProps::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The pages are refilled on every show, so a dialog shown again reflects the cache as it is
  // then; the cache itself is not reloaded here.
  FormShow();
}

void TfrmJobProps::FormShow() {
  fill_general_page();
  rebuild_status_tree();
}

void TfrmJobProps::fill_general_page() {
  const TcvnJob* job = cache_.FindJob(job_);
  // A job no longer in the cache leaves every label empty.
  if (!job) return;
  const auto set = [this](const char* name, const std::string& text) {
    findChild<ElidedLabel*>(name)->set_full_text(QString::fromStdString(text));
  };
  set("lblJobName", shown_job_name(job->Name));
  set("lblStatus", job_state_text(job->CompletionStatus));
  findChild<QLabel*>("lblSubmitTime")->setText(short_date_time(job->SubmitTime));
  findChild<QLabel*>("lblPrintTime")->setText(short_date_time(job->PrintTime));
  // Only a printed job shows a completion time; failed and cancelled jobs leave it blank.
  if ((job->CompletionStatus & QSA_JOB_STATE_MASK) == QSA_JOB_PRINTED) {
    findChild<QLabel*>("lblCompleteTime")->setText(short_date_time(job->CompleteTime));
  }
  set("lblUserName", job->UserName);
  set("lblHostName", job->HostName);
  set("lblFileName", job->FilePath);
  // A queue or host that the cache does not hold leaves its label empty.
  if (const TcvnQueue* queue = cache_.FindQueue(job->QueueID)) set("lblPrintQueue", queue->Name);
  if (const TcvnHost* host = cache_.FindHost(job->HostID)) set("lblPrintDest", host->Name);
}

void TfrmJobProps::rebuild_status_tree() {
  // Clearing first makes a rebuild after a toggle replace the tree instead of adding to it.
  tvwStatus_->clear();
  const HistoryFilter filter{cbxShowInformation_->isChecked(), cbxShowDiagnostic_->isChecked()};
  const auto host_name = [this](std::uint32_t host) -> std::optional<std::string> {
    if (const TcvnHost* found = cache_.FindHost(host)) return found->Name;
    return std::nullopt;
  };
  const QStyle& look = *style();
  // The history is read anew on each rebuild, so toggling a box also picks up new entries.
  for (const HistoryHost& host : build_history_tree(read_job_history(job_), filter, host_name)) {
    QTreeWidgetItem* host_item = node(host.text, host.icon, look);
    tvwStatus_->addTopLevelItem(host_item);
    for (const HistoryLine& line : host.lines) {
      QTreeWidgetItem* line_item = node(line.text, line.icon, look);
      host_item->addChild(line_item);
      for (const std::string& parameter : line.parameters) line_item->addChild(node(parameter, kParameterIcon, look));
    }
  }
  // Everything is expanded, so parameter lines show without clicking.
  tvwStatus_->expandAll();
}

// The name must be one of the page's labels; the result is the text as shown.
QString TfrmJobProps::label_text(const char* object_name) const { return findChild<QLabel*>(object_name)->text(); }

void TfrmJobProps::btnOkClick() {
  set_app_flag(kShowInformation, cbxShowInformation_->isChecked());
  set_app_flag(kShowDiagnostic, cbxShowDiagnostic_->isChecked());
  close();
}

}  // namespace deskpane
