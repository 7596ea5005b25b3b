// The queue tree, the job list and the status bar.

#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <memory>
#include <unordered_set>

#include "deskpane/dialogs/elided_label.h"
#include "deskpane/icons/state_images.h"
#include "deskpane/status_line/status_summary.h"
#include "deskpane/status_window/job_item.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {
namespace {

constexpr int kIdRole = Qt::UserRole;
// Beyond this many rows gone at once, building the list anew is quicker than taking each out.
constexpr std::size_t kMostTakenOut = 64;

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
  const std::optional<std::uint32_t> queue = SelectedQueue();
  if (queue) CurrentQueue_ = *queue;
  const std::vector<JobRow> rows = queue ? job_rows(cache_, *queue) : std::vector<JobRow>{};
  lvwJobs_->setUpdatesEnabled(false);
  {
    const QSignalBlocker quiet(lvwJobs_);
    if (!UpdateJobItems(rows)) ReplaceJobItems(rows);
  }
  lvwJobs_->setUpdatesEnabled(true);
  lvwJobsChange();
  // The newest job of all queues is followed once, while the window is visible.
  const TcvnJob* newest = newest_job(cache_);
  if (newest && isVisible() && AutoFollow_ && ShownJob_ == 0) {
    if (queue && newest->QueueID == CurrentQueue_) {
      AutoFollow_ = false;
      ShownJob_ = newest->Id;
      ShowJobStatus(newest->Id);
    }
  }
}

// Brings the listed rows to `rows` in place: rows gone are taken out, new ones put where they
// belong, changed ones redrawn; the others, and the selection, stay as they are. False when
// the list must be built anew instead (a first fill, many rows gone, or kept rows reordered).
bool TfrmQSAStatus::UpdateJobItems(const std::vector<JobRow>& rows) {
  if (lvwJobs_->topLevelItemCount() == 0) return false;
  std::unordered_set<std::uint32_t> wanted;
  for (const JobRow& row : rows) wanted.insert(row.job_id);
  std::vector<int> gone;
  for (int i = 0; i < lvwJobs_->topLevelItemCount(); ++i) {
    if (!wanted.count(id_of(lvwJobs_->topLevelItem(i)))) gone.push_back(i);
  }
  if (gone.size() > kMostTakenOut) return false;
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) std::unique_ptr<QTreeWidgetItem>(lvwJobs_->takeTopLevelItem(*it));
  std::unordered_set<std::uint32_t> listed;
  for (int i = 0; i < lvwJobs_->topLevelItemCount(); ++i) listed.insert(id_of(lvwJobs_->topLevelItem(i)));
  int at = 0;
  for (const JobRow& row : rows) {
    auto* item = static_cast<JobItem*>(lvwJobs_->topLevelItem(at));
    if (item && item->row().job_id == row.job_id) {
      item->SetRow(row);
    } else if (listed.count(row.job_id)) {
      return false;
    } else {
      lvwJobs_->insertTopLevelItem(at, std::make_unique<JobItem>(row).release());  // the list owns it
    }
    ++at;
  }
  return true;
}

// The list built anew; the jobs selected before stay selected.
void TfrmQSAStatus::ReplaceJobItems(const std::vector<JobRow>& rows) {
  std::unordered_set<std::uint32_t> selected;
  for (const QTreeWidgetItem* item : lvwJobs_->selectedItems()) selected.insert(id_of(item));
  lvwJobs_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const JobRow& row : rows) items.append(std::make_unique<JobItem>(row).release());  // the list owns them
  lvwJobs_->addTopLevelItems(items);
  for (QTreeWidgetItem* item : items) {
    if (selected.count(id_of(item))) item->setSelected(true);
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
