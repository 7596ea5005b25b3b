// The queue tree, the job list and the status bar.

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "deskpane/dialogs/elided_label.h"
#include "deskpane/status_line/status_summary.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/state_images.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {
namespace {

constexpr int kIdRole = Qt::UserRole;

QString short_date_time(const LocalDateTime& t) {
  const QLocale locale;
  const QDateTime value(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return locale.toString(value, locale.dateFormat(QLocale::ShortFormat) + " " + locale.timeFormat(QLocale::ShortFormat));
}

QTreeWidgetItem* job_item(const JobRow& row) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, QString::fromStdString(row.caption));
  item->setData(0, kIdRole, row.job_id);
  item->setIcon(0, job_state_icon(row.image));
  item->setText(1, QString::fromStdString(row.status));
  item->setText(2, short_date_time(row.started));
  item->setText(3, short_date_time(row.scheduled));
  if (row.completed) item->setText(4, short_date_time(*row.completed));
  if (row.destination) item->setText(5, QString::fromStdString(*row.destination));
  return item;
}

std::uint32_t id_of(const QTreeWidgetItem* item) { return item->data(0, kIdRole).toUInt(); }

}  // namespace

// The selected queue stays selected while it exists, so that showing the window again or
// reloading the configuration keeps the user's place.
void TfrmQSAStatus::FillQueueTree() {
  const std::optional<std::uint32_t> kept = SelectedQueue();
  const QSignalBlocker quiet(tvwQueues_);
  tvwQueues_->clear();
  for (const auto& queue : cache_.QueueObjects) {
    if (queue->IsDeleted()) continue;
    auto* node = new QTreeWidgetItem(tvwQueues_, {QString::fromStdString(queue->Name)});
    node->setData(0, kIdRole, queue->Id);
    if (kept == queue->Id) tvwQueues_->setCurrentItem(node);
  }
}

std::optional<std::uint32_t> TfrmQSAStatus::SelectedQueue() const {
  const auto selected = tvwQueues_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return id_of(selected.front());
}

void TfrmQSAStatus::RefreshJobList() {
  ++list_rebuilds_;
  cache_.ReloadJobs();
  const auto previously = lvwJobs_->selectedItems();
  const bool had_selection = !previously.isEmpty();
  const std::uint32_t remembered = had_selection ? id_of(previously.front()) : 0;
  lvwJobs_->setUpdatesEnabled(false);
  {
    const QSignalBlocker quiet(lvwJobs_);
    lvwJobs_->clear();
    if (const auto queue = SelectedQueue()) {
      CurrentQueue_ = *queue;
      for (const JobRow& row : job_rows(cache_, CurrentQueue_)) {
        QTreeWidgetItem* item = job_item(row);
        lvwJobs_->addTopLevelItem(item);
        if (had_selection && remembered == row.job_id) item->setSelected(true);
      }
    }
  }
  lvwJobs_->setUpdatesEnabled(true);
  lvwJobsChange();
  // The newest job of all queues is followed once, while the window is visible.
  const TcvnJob* newest = newest_job(cache_);
  if (newest && isVisible() && AutoFollow_ && ShownJob_ == 0) {
    if (SelectedQueue() && newest->QueueID == CurrentQueue_) {
      AutoFollow_ = false;
      ShownJob_ = newest->Id;
      ShowJobStatus(newest->Id);
    }
  }
}

void TfrmQSAStatus::ShowJobStatus(std::uint32_t job_id) {
  const std::vector<HistoryEntry> history = read_job_history(job_id);
  const TcvnJob* job = cache_.FindJob(job_id);
  const auto summary =
      summarize_status(history, job ? std::optional<std::uint32_t>(job->CompletionStatus) : std::nullopt);
  if (!summary) return;
  panel0_->setText(QString::fromStdString(summary->outcome));
  panel1_->SetFullText(QString::fromStdString(summary->detail));
  if (summary->looked_code && *summary->looked_code != LastStatusCode_) {
    LastStatusCode_ = *summary->looked_code;
    RefreshPending_ = true;
  }
}

void TfrmQSAStatus::ClearStatusPanels() {
  panel0_->clear();
  panel1_->SetFullText({});
}

void TfrmQSAStatus::tvwQueuesClick() {
  RefreshJobList();
  ShownJob_ = 0;
  AutoFollow_ = true;
  ClearStatusPanels();
}

void TfrmQSAStatus::lvwJobsClick() {
  ClearStatusPanels();
  const auto selected = lvwJobs_->selectedItems();
  if (selected.isEmpty()) return;
  ShownJob_ = id_of(selected.front());
  ShowJobStatus(ShownJob_);
  AutoFollow_ = false;
}

}  // namespace deskpane
