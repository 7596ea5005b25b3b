// The queue tree, the job list and the status bar.

#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "deskpane/dialogs/elided_label.h"
#include "deskpane/dialogs/plain_text.h"
#include "deskpane/icons/state_images.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/status_line/status_summary.h"
#include "deskpane/status_window/job_item.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {
namespace {

constexpr int kIdRole = Qt::UserRole;
// Beyond this many rows gone at once, building the list anew is quicker than taking each out.
constexpr std::size_t kMostTakenOut = 64;
// Beyond this many jobs changed in one tick, reading them all again is quicker than one by one.
constexpr std::size_t kMostSingleReads = 1500;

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
    node->setToolTip(0, plain_tooltip(node->text(0)));  // a long name is cut in the tree
    node->setData(0, kIdRole, queue->Id);
    if (kept == queue->Id) tvwQueues_->setCurrentItem(node);
  }
}

std::size_t TfrmQSAStatus::waiting_jobs() const {
  return static_cast<std::size_t>(std::count_if(cache_.JobObjects.begin(), cache_.JobObjects.end(),
                                                [](const auto& job) { return !is_finished(job->CompletionStatus); }));
}

std::optional<std::uint32_t> TfrmQSAStatus::SelectedQueue() const {
  const auto selected = tvwQueues_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return id_of(selected.front());
}

void TfrmQSAStatus::RefreshJobList() {
  ++list_rebuilds_;
  ClearPendingJobs();
  cache_.ReloadJobs();
  const std::optional<std::uint32_t> queue = SelectedQueue();
  if (queue) CurrentQueue_ = *queue;
  std::vector<JobRow> rows = queue ? job_rows(cache_, *queue) : std::vector<JobRow>{};
  if (!(order_ == JobOrder{})) {
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const JobRow& a, const JobRow& b) { return comes_before(a, b, order_); });
  }
  lvwJobs_->setUpdatesEnabled(false);
  {
    const QSignalBlocker quiet(lvwJobs_);
    if (!UpdateJobItems(rows)) ReplaceJobItems(rows);
  }
  lvwJobs_->setUpdatesEnabled(true);
  items_by_id_.clear();
  for (int i = 0; i < lvwJobs_->topLevelItemCount(); ++i) {
    auto* item = static_cast<JobItem*>(lvwJobs_->topLevelItem(i));
    items_by_id_.emplace(item->row().job_id, item);
  }
  AfterJobsChanged();
}

// What follows every change of the list: the commands follow the selection, the status bar
// follows the newest job once and shows the shown job as it is now.
void TfrmQSAStatus::AfterJobsChanged() {
  lvwJobsChange();
  if (ShownJob_ != 0) {
    if (cache_.FindJob(ShownJob_)) {
      ShowJobStatus(ShownJob_);
    } else {
      ShownJob_ = 0;  // deleted: nothing of it stays on show
      ClearStatusPanels();
    }
  }
  // The newest job of all queues is followed once, while the window is visible.
  const TcvnJob* newest = newest_job(cache_);
  if (newest && isVisible() && AutoFollow_ && ShownJob_ == 0 && SelectedQueue() && newest->QueueID == CurrentQueue_) {
    AutoFollow_ = false;
    ShownJob_ = newest->Id;
    ShowJobStatus(newest->Id);
  }
}

void TfrmQSAStatus::ClearPendingJobs() {
  PendingJobs_.clear();
  PendingNewJobs_ = false;
  PendingFull_ = false;
}

// The jobs the broadcasts named are read one by one, and new ones learnt from the store's list
// of ids; only their rows change. A refresh without such notes, or with very many, rebuilds.
void TfrmQSAStatus::UpdatePendingJobs() {
  if (PendingFull_ || (PendingJobs_.empty() && !PendingNewJobs_) || PendingJobs_.size() > kMostSingleReads) {
    RefreshJobList();
    return;
  }
  ++list_updates_;
  std::vector<std::pair<std::uint32_t, const TcvnJob*>> changed;
  for (std::uint32_t id : PendingJobs_) changed.emplace_back(id, cache_.RefreshJob(id));
  if (PendingNewJobs_) {
    const auto added_or_gone = cache_.RefreshJobIds();
    if (!added_or_gone || added_or_gone->size() > kMostSingleReads) {
      RefreshJobList();
      return;
    }
    for (std::uint32_t id : *added_or_gone) changed.emplace_back(id, cache_.FindJob(id));
  }
  ClearPendingJobs();
  const std::optional<std::uint32_t> queue = SelectedQueue();
  {
    const QSignalBlocker quiet(lvwJobs_);
    for (const auto& [id, job] : changed) {
      // Read again: a later entry may have replaced the job the first one found.
      TcvnJob* now = cache_.FindJob(id);
      if (now && queue && now->QueueID == *queue) {
        PlaceJobRow(job_row(cache_, *now, *queue));
      } else {
        TakeOutJobRow(id);
      }
    }
  }
  AfterJobsChanged();
}

// Where a row belongs in the list as it is ordered now.
int TfrmQSAStatus::RowPlace(const JobRow& row) const {
  int low = 0, high = lvwJobs_->topLevelItemCount();
  while (low < high) {
    const int middle = (low + high) / 2;
    if (comes_before(static_cast<const JobItem*>(lvwJobs_->topLevelItem(middle))->row(), row, order_)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void TfrmQSAStatus::PlaceJobRow(const JobRow& row) {
  const auto found = items_by_id_.find(row.job_id);
  if (found != items_by_id_.end()) {
    JobItem* item = found->second;
    const int at = lvwJobs_->indexOfTopLevelItem(item);
    const auto fits = [&](int before, int after) {
      const auto* prior = before >= 0 ? static_cast<const JobItem*>(lvwJobs_->topLevelItem(before)) : nullptr;
      const auto* next = static_cast<const JobItem*>(lvwJobs_->topLevelItem(after));
      return (!prior || comes_before(prior->row(), row, order_)) && (!next || comes_before(row, next->row(), order_));
    };
    if (fits(at - 1, at + 1)) {
      item->SetRow(row);
      return;
    }
    const bool selected = item->isSelected();
    std::unique_ptr<QTreeWidgetItem>(lvwJobs_->takeTopLevelItem(at));
    items_by_id_.erase(found);
    InsertJobRow(row)->setSelected(selected);
    return;
  }
  InsertJobRow(row);
}

JobItem* TfrmQSAStatus::InsertJobRow(const JobRow& row) {
  auto item = std::make_unique<JobItem>(row);
  JobItem* placed = item.get();
  lvwJobs_->insertTopLevelItem(RowPlace(row), item.release());  // the list owns it
  items_by_id_.emplace(row.job_id, placed);
  return placed;
}

void TfrmQSAStatus::TakeOutJobRow(std::uint32_t id) {
  const auto found = items_by_id_.find(id);
  if (found == items_by_id_.end()) return;
  std::unique_ptr<QTreeWidgetItem>(lvwJobs_->takeTopLevelItem(lvwJobs_->indexOfTopLevelItem(found->second)));
  items_by_id_.erase(found);
}

// A click on a column's header orders the list by it; a second click turns the order round.
void TfrmQSAStatus::SortJobs(int column, Qt::SortOrder order) {
  order_ = {column, order == Qt::AscendingOrder};
  const QSignalBlocker quiet(lvwJobs_);
  lvwJobs_->sortItems(column, order);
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
  if (!summary) {
    ClearStatusPanels();  // nothing known of the job: nothing of another stays on show
    return;
  }
  panel0_->setText(QString::fromStdString(summary->outcome));
  panel1_->SetFullText(QString::fromStdString(summary->detail));
  if (summary->looked_code && *summary->looked_code != LastStatusCode_) {
    LastStatusCode_ = *summary->looked_code;
    RefreshPending_ = true;
    PendingJobs_.insert(job_id);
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

// A job the user moves to with the keyboard is shown as a clicked one is.
void TfrmQSAStatus::JobBecameCurrent(QTreeWidgetItem* item) {
  if (!item || !item->isSelected()) return;
  ClearStatusPanels();
  ShownJob_ = id_of(item);
  ShowJobStatus(ShownJob_);
  AutoFollow_ = false;
}

}  // namespace deskpane
