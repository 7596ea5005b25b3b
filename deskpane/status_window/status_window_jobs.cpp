// The queue tree, the job list and the status bar.

#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <unordered_set>

#include "deskpane/dialogs/elided_label.h"
#include "deskpane/dialogs/plain_text.h"
#include "deskpane/icons/state_images.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/status_line/status_summary.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/job_table_model.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {
namespace {

constexpr int kIdRole = Qt::UserRole;
// Beyond this many rows gone at once, building the list anew is quicker than taking each out.
constexpr std::size_t kMostTakenOut = 64;
// Beyond this many jobs changed in one tick, reading them all again is quicker than one by one.
constexpr std::size_t kMostSingleReads = 1500;

std::uint32_t id_of(const QTreeWidgetItem* item) { return item->data(0, kIdRole).toUInt(); }

// Sets a flag for as long as it lives.
class FlagHolder {
 public:
  explicit FlagHolder(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~FlagHolder() { flag_ = was_; }
  FlagHolder(const FlagHolder&) = delete;
  FlagHolder& operator=(const FlagHolder&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

// The selected queue stays selected while it exists, so that showing the window again or
// reloading the configuration keeps the user's place.
void TfrmQSAStatus::FillQueueTree() {
  const std::optional<std::uint32_t> kept = selected_queue();
  const QSignalBlocker quiet(tvwQueues_);
  tvwQueues_->clear();
  for (const auto& queue : cache_.QueueObjects) {
    if (queue->is_deleted()) continue;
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

std::optional<std::uint32_t> TfrmQSAStatus::selected_queue() const {
  const auto selected = tvwQueues_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return id_of(selected.front());
}

void TfrmQSAStatus::RefreshJobList() {
  ++list_rebuilds_;
  clear_pending_jobs();
  cache_.ReloadJobs();
  const std::optional<std::uint32_t> queue = selected_queue();
  if (queue) CurrentQueue_ = *queue;
  std::vector<JobRow> rows = queue ? job_rows(cache_, *queue) : std::vector<JobRow>{};
  if (!(jobs_->order() == JobOrder{})) {
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const JobRow& a, const JobRow& b) { return comes_before(a, b, jobs_->order()); });
  }
  lvwJobs_->setUpdatesEnabled(false);
  {
    const FlagHolder quiet(list_quiet_);
    if (!jobs_->update_rows(rows, kMostTakenOut)) replace_job_rows(std::move(rows));
  }
  lvwJobs_->setUpdatesEnabled(true);
  after_jobs_changed();
}

// What follows every change of the list: the commands follow the selection, and the status
// bar shows the selected job as it is now. The newest job of all queues is followed once after
// a queue is chosen, while the window is visible and nothing is selected: it becomes the
// selected row, so that the status bar never speaks of a job the list does not highlight.
// `changed` names the jobs that changed, when only they did: the selected job's history is read
// again only when it is one of them, not at every tick of a busy printer.
void TfrmQSAStatus::after_jobs_changed(const std::vector<std::uint32_t>* changed) {
  lvwJobsChange();
  if (isVisible() && AutoFollow_ && selected_job_count() == 0 && selected_queue()) select_newest_job();
  const std::uint32_t job = selected_job_for_status();
  if (job != ShownJob_ || !changed || std::find(changed->begin(), changed->end(), job) != changed->end())
    show_selected_job();
}

void TfrmQSAStatus::select_newest_job() {
  const TcvnJob* newest = newest_job(cache_);
  if (!newest || newest->QueueID != CurrentQueue_) return;
  const std::optional<int> place = jobs_->place_of(newest->Id);
  if (!place) return;
  const QModelIndex row = jobs_->index(*place, 0);
  {
    const FlagHolder quiet(list_quiet_);
    lvwJobs_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  lvwJobs_->scrollTo(row);
  lvwJobsChange();
}

void TfrmQSAStatus::clear_pending_jobs() {
  pending_jobs_.clear();
  pending_new_jobs_ = false;
  pending_full_ = false;
}

// The jobs the broadcasts named are read together, and new ones learnt from the store's list
// of ids; only their rows change. A refresh without such notes, or with very many, rebuilds.
void TfrmQSAStatus::update_pending_jobs() {
  if (pending_full_ || (pending_jobs_.empty() && !pending_new_jobs_) || pending_jobs_.size() > kMostSingleReads) {
    RefreshJobList();
    return;
  }
  ++list_updates_;
  std::vector<std::uint32_t> changed(pending_jobs_.begin(), pending_jobs_.end());
  if (!cache_.refresh_jobs(changed)) {
    RefreshJobList();
    return;
  }
  if (pending_new_jobs_) {
    const auto added_or_gone = cache_.refresh_job_ids();
    if (!added_or_gone || added_or_gone->size() > kMostSingleReads) {
      RefreshJobList();
      return;
    }
    changed.insert(changed.end(), added_or_gone->begin(), added_or_gone->end());
  }
  clear_pending_jobs();
  const std::optional<std::uint32_t> queue = selected_queue();
  {
    const FlagHolder quiet(list_quiet_);
    for (std::uint32_t id : changed) {
      TcvnJob* now = cache_.FindJob(id);
      if (now && queue && now->QueueID == *queue) {
        jobs_->place_row(job_row(cache_, *now, *queue));
      } else {
        jobs_->take_out_row(id);
      }
    }
  }
  after_jobs_changed(&changed);
}

// A click on a column's header orders the list by it; a second click turns the order round.
void TfrmQSAStatus::sort_jobs(int column, Qt::SortOrder order) {
  const FlagHolder quiet(list_quiet_);
  jobs_->sort(column, order);
}

// The list built anew; the jobs selected before stay selected.
void TfrmQSAStatus::replace_job_rows(std::vector<JobRow> rows) {
  std::unordered_set<std::uint32_t> selected;
  for (const QModelIndex& index : lvwJobs_->selectionModel()->selectedRows()) {
    selected.insert(jobs_->row(index.row()).job_id);
  }
  jobs_->replace_rows(std::move(rows));
  if (selected.empty()) return;
  QItemSelection kept;
  for (int place = 0; place < jobs_->rowCount(); ++place) {
    if (selected.count(jobs_->row(place).job_id)) kept.select(jobs_->index(place, 0), jobs_->index(place, 0));
  }
  lvwJobs_->selectionModel()->select(kept, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TfrmQSAStatus::ShowJobStatus(std::uint32_t job_id) {
  const std::vector<HistoryEntry> history = read_job_history(job_id);
  const TcvnJob* job = cache_.FindJob(job_id);
  const auto summary =
      summarize_status(history, job ? std::optional<std::uint32_t>(job->CompletionStatus) : std::nullopt);
  if (!summary) {
    clear_status_panels();  // nothing known of the job: nothing of another stays on show
    return;
  }
  panel0_->setText(QString::fromStdString(summary->outcome));
  panel1_->set_full_text(QString::fromStdString(summary->detail));
  if (summary->looked_code && *summary->looked_code != LastStatusCode_) {
    LastStatusCode_ = *summary->looked_code;
    RefreshPending_ = true;
    pending_jobs_.insert(job_id);
  }
}

void TfrmQSAStatus::clear_status_panels() {
  panel0_->clear();
  panel1_->set_full_text({});
}

// The newest job is followed once more, from the next rebuild on, when the chosen queue leaves
// no job selected.
void TfrmQSAStatus::tvwQueuesClick() {
  AutoFollow_ = false;
  RefreshJobList();
  AutoFollow_ = selected_job_count() == 0;
}

// The job the status bar speaks of: the current row when it is selected, else the first
// selected row in the list's order; 0 without a selection.
std::uint32_t TfrmQSAStatus::selected_job_for_status() const {
  const QModelIndex current = lvwJobs_->currentIndex();
  if (current.isValid() && lvwJobs_->selectionModel()->isRowSelected(current.row())) {
    return jobs_->row(current.row()).job_id;
  }
  const std::vector<std::uint32_t> jobs = selected_jobs();
  return jobs.empty() ? 0 : jobs.front();
}

void TfrmQSAStatus::show_selected_job() {
  const std::uint32_t job = selected_job_for_status();
  if (job != ShownJob_) clear_status_panels();  // nothing of the job shown before stays
  ShownJob_ = job;
  if (job == 0) return;
  AutoFollow_ = false;
  ShowJobStatus(job);
}

// The user chose in the list: from now on the status bar follows only the user's choice.
void TfrmQSAStatus::lvwJobsClick() {
  AutoFollow_ = false;
  show_selected_job();
}

}  // namespace deskpane
