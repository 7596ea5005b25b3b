// The status window's job actions and menu commands: cancel, delete, reprint and properties of
// jobs; delete and rename of queues; the options, help and about; dropped files; the
// automatic deletion and the repeated-failure notice.

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcessEnvironment>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

#include "deskpane/job_actions/drop_input.h"
#include "deskpane/job_actions/dropped_files.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/job_actions/job_progress.h"
#include "deskpane/job_properties/job_properties.h"
#include "deskpane/options/about_dialog.h"
#include "deskpane/options/options_dialog.h"
#include "deskpane/options/rename_dialog.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/status_window/job_table_model.h"
#include "deskpane/status_window/status_window.h"
#include "platform/msgbox/msgbox.h"
#include "platform/process/spawn.h"

namespace deskpane {
namespace {

namespace msgbox = platform::msgbox;

void warn(const std::string& text) { msgbox::show({"Pellanor", text, msgbox::Icon::Warning, msgbox::Buttons::Ok}); }

LocalDateTime local_now() {
  const QDateTime now = QDateTime::currentDateTime();
  return {now.date().year(), now.date().month(),  now.date().day(),
          now.time().hour(), now.time().minute(), now.time().second()};
}

// Noticeshow with the text as its one argument; a failed start is not reported.
void start_noticeshow(const std::string& path) {
  platform::process::SpawnOptions options;
  options.argv = {path, kFailureNoticeText};
  for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList()) {
    options.environment.push_back(entry.toStdString());
  }
  options.detached = true;
  options.stdin_fd = platform::process::kNullStream;
  std::error_code ec;
  (void)platform::process::spawn(options, ec);  // the notice is a courtesy: the job list shows the failure
}

}  // namespace

void TfrmQSAStatus::connect_job_actions() {
  // The job entries follow the selection (lvwJobsChange); the others are always there.
  const auto on = [this](std::initializer_list<const char*> names, void (TfrmQSAStatus::*handler)(), bool job_entry) {
    for (const char* name : names) {
      QAction* entry = action(name);
      if (!job_entry) entry->setEnabled(true);
      connect(entry, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
  };
  // The job entries follow the selection (lvwJobsChange).
  on({"mniDocCancel", "mniPopCancel"}, &TfrmQSAStatus::DoCancelJob, true);
  on({"mniDocDelete", "mniPopDelete"}, &TfrmQSAStatus::DoDeleteJob, true);
  on({"mniDocReprint", "mniPopReprint"}, &TfrmQSAStatus::DoRetry, true);
  on({"mniDocProperties", "mniPopProperties"}, &TfrmQSAStatus::DoShowJobProps, true);
  on({"mniPrinterDelete", "mniPopPrinterDelete"}, &TfrmQSAStatus::mniPrinterDeleteClick, false);
  on({"mniRenameVPP", "mniPopRename"}, &TfrmQSAStatus::mniRenameVPPClick, false);
  on({"mniHelpAbout", "mniPopAbout"}, &TfrmQSAStatus::mniHelpAboutClick, false);
  if (dialogs_.queue_wizard) {
    on({"mniUpdate"}, &TfrmQSAStatus::mniUpdateClick, false);
    connect(tvwQueues_, &QTreeWidget::itemDoubleClicked, this, [this] { mniUpdateClick(); });
  }
  on({"mniPrintersOptions"}, &TfrmQSAStatus::mniPrintersOptionsClick, false);
  on({"mniHelpContents"}, &TfrmQSAStatus::mniHelpContentsClick, false);
  action("mniFailureNotification")->setEnabled(true);
  connect(btnDocCancel_, &QToolButton::clicked, this, [this] { DoCancelJob(); });
  connect(btnDocDelete_, &QToolButton::clicked, this, [this] { DoDeleteJob(); });
  connect(btnDocReprint_, &QToolButton::clicked, this, [this] { DoRetry(); });
  connect(btnDocProperties_, &QToolButton::clicked, this, [this] { DoShowJobProps(); });
  connect(lvwJobs_, &QTreeView::doubleClicked, this, [this] { DoShowJobProps(); });
  new DropInput(tvwQueues_, lvwJobs_,
                {[this](const std::vector<std::string>& paths) { return drop_files(paths); },
                 [this] { mniPrinterDeleteClick(); }, [this] { DoDeleteJob(); }, [this] { DoShowJobProps(); },
                 [this](QTreeView* view) { emit view->customContextMenuRequested(keyboard_menu_place(view)); }});
  lvwJobsChange();
}

std::vector<std::uint32_t> TfrmQSAStatus::selected_jobs() const {
  // In the list's order, as the rows stand.
  std::vector<int> places;
  for (const QModelIndex& index : lvwJobs_->selectionModel()->selectedRows()) places.push_back(index.row());
  std::sort(places.begin(), places.end());
  std::vector<std::uint32_t> jobs;
  for (int place : places) jobs.push_back(jobs_->row(place).job_id);
  return jobs;
}

// The timer's rebuilds wait while a long command runs: the list is rebuilt once at its end.
void TfrmQSAStatus::run_job_command(
    const QString& label, const std::function<void(const std::vector<std::uint32_t>&, const JobProgress&)>& command) {
  const std::vector<std::uint32_t> jobs = selected_jobs();
  if (jobs.empty()) return;
  tmrMain_.stop();
  {
    JobProgressDialog progress(this, label);
    command(jobs, progress.progress());
  }
  tmrMain_.start();
}

void TfrmQSAStatus::DoCancelJob() {
  JobCommandOutcome outcome;
  run_job_command("Cancelling print jobs...",
                  [this, &outcome](const std::vector<std::uint32_t>& jobs, const JobProgress& step) {
                    outcome = cancel_jobs(cache_, jobs, step);
                  });
  mark_list_stale();
  if (outcome.failed) warn(store_failure_text("cancel", outcome.failed));
}

void TfrmQSAStatus::DoDeleteJob() {
  JobCommandOutcome outcome;
  run_job_command("Deleting print jobs...", [&outcome](const std::vector<std::uint32_t>& jobs,
                                                       const JobProgress& step) { outcome = delete_jobs(jobs, step); });
  mark_list_stale();
  if (outcome.refused) warn(kDeleteRefusedText);
  if (outcome.failed) warn(store_failure_text("delete", outcome.failed));
  RefreshJobList();
}

void TfrmQSAStatus::DoRetry() {
  const std::vector<std::uint32_t> jobs = selected_jobs();
  if (jobs.empty()) return;
  const JobCommandOutcome outcome = reprint_jobs(cache_, jobs);
  mark_list_stale();
  if (outcome.refused) warn(kReprintRefusedText);
  if (outcome.failed) warn(store_failure_text("reprint", outcome.failed));
}

void TfrmQSAStatus::DoShowJobProps() {
  const std::vector<std::uint32_t> jobs = selected_jobs();
  if (jobs.empty()) return;
  auto* dialog = new TfrmJobProps(cache_, jobs.front(), this);
  dialog->setWindowFlag(Qt::Window);
  dialog->show();
}

// The queue is found by its id in a freshly loaded cache, and the cache is loaded again after
// the change: nothing stale is sent, and nothing sent stays marked for a later apply. The
// change asks the user first, and messages are handled while it asks: it holds the wizard
// latch, so that no wizard a message asks for reloads the cache under the queue it holds.
void TfrmQSAStatus::change_selected_queue(const std::function<bool(TcvnQueue&)>& change, const std::string& failure) {
  const auto queue_id = selected_queue();
  if (!queue_id) return;
  CurrentQueue_ = *queue_id;
  bool refused = false;
  messages_.open_wizard_once([&] {
    cache_.Reload();
    if (TcvnQueue* queue = cache_.FindQueue(CurrentQueue_); queue && change(*queue)) {
      refused = !cache_.ApplyChanges();
      cache_.Reload();
    }
    FillQueueTree();
    RefreshJobList();
  });
  if (refused) warn(failure + " " + kStoreUnwritableText);
}

void TfrmQSAStatus::mniPrinterDeleteClick() {
  change_selected_queue([this](TcvnQueue& queue) { return ask_and_delete_queue(queue); },
                        "The virtual printer port could not be deleted.");
}

// A queue goes with its jobs (and their spool copies): no window could reach them afterwards.
// The question says how many there are; jobs not finished are cancelled first. When a job
// stays, so does the queue. True when the queue is to be deleted.
bool TfrmQSAStatus::ask_and_delete_queue(TcvnQueue& queue) {
  std::vector<std::uint32_t> jobs;
  for (const auto& job : cache_.JobObjects) {
    if (job->QueueID == queue.Id) jobs.push_back(job->Id);
  }
  const auto answer = msgbox::show(
      {"Warning", queue_delete_question(queue.Name, jobs.size()), msgbox::Icon::Warning, msgbox::Buttons::OkCancel});
  if (answer != msgbox::Answer::Ok) return false;
  if (!jobs.empty()) {
    cancel_jobs(cache_, jobs);
    delete_jobs(jobs);
    if (const std::size_t left = jobs_of_queue(cache_, queue.Id); left != 0) {
      warn("The virtual printer port " + queue.Name + " was not deleted: " + std::to_string(left) + " of its " +
           std::to_string(jobs.size()) + " print jobs could not be deleted. " + kStoreUnwritableText);
      return false;
    }
  }
  queue.MarkDeleted();
  return true;
}

void TfrmQSAStatus::mniRenameVPPClick() {
  change_selected_queue(
      [this](TcvnQueue& queue) {
        TfrmVPRename dialog(queue, tvwQueues_->mapToGlobal(QPoint(0, 0)), this);
        return dialog.exec() == QDialog::Accepted;
      },
      "The virtual printer port could not be renamed.");
}

void TfrmQSAStatus::mniUpdateClick() {
  const auto queue_id = selected_queue();
  if (!queue_id || !dialogs_.queue_wizard) return;
  CurrentQueue_ = *queue_id;
  bool changed = false;
  messages_.open_wizard_once([this, &changed] { changed = dialogs_.queue_wizard(CurrentQueue_); });
  if (changed) {
    cache_.Reload();
    FillQueueTree();
  }
}

void TfrmQSAStatus::mniPrintersOptionsClick() {
  QAction* failure = action("mniFailureNotification");
  TfrmGenOptions dialog(
      failure->isChecked(), [failure](bool on) { failure->setChecked(on); }, this);
  dialog.exec();
}

// The help opens in the desktop's viewer.
void TfrmQSAStatus::mniHelpContentsClick() {
  const QString help = QString::fromStdString(ExeDir_) + "/help/Pella.html";
  if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help))) {
    msgbox::show({"Pellanor", "The help " + help.toStdString() + " could not be opened.", msgbox::Icon::Information,
                  msgbox::Buttons::Ok});
  }
}

void TfrmQSAStatus::mniHelpAboutClick() {
  TfrmAbout about(this);
  about.exec();
}

void TfrmQSAStatus::AutoDeleteJobs() { auto_delete_jobs(cache_, read_auto_delete_settings(), local_now()); }

bool TfrmQSAStatus::drop_files(const std::vector<std::string>& paths) {
  const auto queue = selected_queue();
  if (!queue) return false;
  DropCheck check = check_dropped_files(paths);
  const std::vector<std::string> failures = submit_files(check.accepted, *queue);
  RefreshJobList();
  check.refusals.insert(check.refusals.end(), failures.begin(), failures.end());
  if (!check.refusals.empty()) {
    std::string text;
    for (const std::string& line : check.refusals) text += line + "\n";
    text.pop_back();
    warn(text);
  }
  return failures.size() < check.accepted.size();
}

void TfrmQSAStatus::host_activated(std::uint64_t job) {
  const bool notice_on = action("mniFailureNotification")->isChecked();
  if (busy_.report(static_cast<std::int32_t>(job), notice_on)) start_noticeshow(NoticeshowPath_);
}

}  // namespace deskpane
