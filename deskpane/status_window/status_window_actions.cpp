// The status window's job actions and menu commands: cancel, delete, reprint and properties of
// jobs; delete and rename of queues; the options, help and about; dropped files; the
// automatic deletion and the repeated-failure notice.

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "deskpane/job_actions/drop_input.h"
#include "deskpane/job_actions/dropped_files.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/job_actions/job_progress.h"
#include "deskpane/job_properties/job_properties.h"
#include "deskpane/options/about_dialog.h"
#include "deskpane/options/options_dialog.h"
#include "deskpane/options/rename_dialog.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/status_window/status_window.h"
#include "platform/msgbox/msgbox.h"
#include "platform/process/spawn.h"

namespace deskpane {
namespace {

namespace msgbox = platform::msgbox;

void warn(const std::string& text) { msgbox::show({"Pellanor", text, msgbox::Icon::Warning, msgbox::Buttons::Ok}); }

LocalDateTime local_now() {
  const QDateTime now = QDateTime::currentDateTime();
  return {now.date().year(), now.date().month(), now.date().day(),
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
  platform::process::spawn(options, ec);
}

}  // namespace

void TfrmQSAStatus::ConnectJobActions() {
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
  connect(lvwJobs_, &QTreeWidget::itemDoubleClicked, this, [this] { DoShowJobProps(); });
  new DropInput(tvwQueues_, lvwJobs_,
                {[this](const std::vector<std::string>& paths) { DropFiles(paths); },
                 [this] { mniPrinterDeleteClick(); }, [this] { DoDeleteJob(); }});
  lvwJobsChange();
}

std::vector<std::uint32_t> TfrmQSAStatus::SelectedJobs() const {
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < lvwJobs_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lvwJobs_->topLevelItem(i);
    if (item->isSelected()) jobs.push_back(item->data(0, Qt::UserRole).toUInt());
  }
  return jobs;
}

// The timer's rebuilds wait while a long command runs: the list is rebuilt once at its end.
void TfrmQSAStatus::RunJobCommand(const QString& label,
                                  const std::function<void(const std::vector<std::uint32_t>&, const JobProgress&)>& command) {
  const std::vector<std::uint32_t> jobs = SelectedJobs();
  if (jobs.empty()) return;
  tmrMain_.stop();
  {
    JobProgressDialog progress(this, label);
    command(jobs, progress.progress());
  }
  tmrMain_.start();
}

void TfrmQSAStatus::DoCancelJob() {
  RunJobCommand("Cancelling print jobs...", [this](const std::vector<std::uint32_t>& jobs, const JobProgress& step) {
    cancel_jobs(cache_, jobs, step);
  });
  RefreshPending_ = true;
}

void TfrmQSAStatus::DoDeleteJob() {
  bool refused = false;
  RunJobCommand("Deleting print jobs...", [&refused](const std::vector<std::uint32_t>& jobs, const JobProgress& step) {
    refused = delete_jobs(jobs, step);
  });
  RefreshPending_ = true;
  if (refused) warn(kDeleteRefusedText);
  RefreshJobList();
}

void TfrmQSAStatus::DoRetry() {
  const std::vector<std::uint32_t> jobs = SelectedJobs();
  if (jobs.empty()) return;
  const bool refused = reprint_jobs(cache_, jobs);
  RefreshPending_ = true;
  if (refused) warn(kReprintRefusedText);
}

void TfrmQSAStatus::DoShowJobProps() {
  const std::vector<std::uint32_t> jobs = SelectedJobs();
  if (jobs.empty()) return;
  auto* dialog = new TfrmJobProps(cache_, jobs.front(), this);
  dialog->setWindowFlag(Qt::Window);
  dialog->show();
}

// The queue is found by its id in a freshly loaded cache, and the cache is loaded again after
// the change: nothing stale is sent, and nothing sent stays marked for a later apply.
void TfrmQSAStatus::ChangeSelectedQueue(const std::function<bool(TcvnQueue&)>& change) {
  const auto queue_id = SelectedQueue();
  if (!queue_id) return;
  CurrentQueue_ = *queue_id;
  cache_.Reload();
  if (TcvnQueue* queue = cache_.FindQueue(CurrentQueue_); queue && change(*queue)) {
    cache_.ApplyChanges();
    cache_.Reload();
  }
  FillQueueTree();
  RefreshJobList();
}

void TfrmQSAStatus::mniPrinterDeleteClick() {
  ChangeSelectedQueue([](TcvnQueue& queue) {
    const auto answer = msgbox::show({"Warning", "Delete Virtual Printer " + queue.Name + "?", msgbox::Icon::Warning,
                                      msgbox::Buttons::OkCancel});
    if (answer != msgbox::Answer::Ok) return false;
    queue.MarkDeleted();
    return true;
  });
}

void TfrmQSAStatus::mniRenameVPPClick() {
  ChangeSelectedQueue([this](TcvnQueue& queue) {
    TfrmVPRename dialog(queue, tvwQueues_->mapToGlobal(QPoint(0, 0)), this);
    return dialog.exec() == QDialog::Accepted;
  });
}

void TfrmQSAStatus::mniUpdateClick() {
  const auto queue_id = SelectedQueue();
  if (!queue_id || !dialogs_.queue_wizard) return;
  CurrentQueue_ = *queue_id;
  bool changed = false;
  OpenWizardOnce([this, &changed] { changed = dialogs_.queue_wizard(CurrentQueue_); });
  if (changed) {
    cache_.Reload();
    FillQueueTree();
  }
}

void TfrmQSAStatus::mniPrintersOptionsClick() {
  QAction* failure = action("mniFailureNotification");
  TfrmGenOptions dialog(failure->isChecked(), [failure](bool on) { failure->setChecked(on); }, this);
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

void TfrmQSAStatus::DropFiles(const std::vector<std::string>& paths) {
  const auto queue = SelectedQueue();
  if (!queue) return;
  const DropCheck check = check_dropped_files(paths);
  submit_files(check.accepted, *queue);
  RefreshJobList();
  if (!check.refusals.empty()) {
    std::string text;
    for (const std::string& line : check.refusals) text += line + "\n";
    text.pop_back();
    warn(text);
  }
}

void TfrmQSAStatus::HostActivated(std::uint64_t job) {
  const bool notice_on = action("mniFailureNotification")->isChecked();
  if (busy_.report(static_cast<std::int32_t>(job), notice_on)) start_noticeshow(NoticeshowPath_);
}

}  // namespace deskpane
