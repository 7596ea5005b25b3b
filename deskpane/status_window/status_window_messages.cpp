// The start of the program's work, what the program's messages ask of the window, and the timer.

#include <QCoreApplication>

#include <exception>

#include "deskpane/instance/host_name.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/settings/product_key.h"
#include "deskpane/status_window/exe_folder.h"
#include "deskpane/status_window/status_window.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {

// Stores the host name, starts the task manager and deletes expired jobs before anything else, so
// the first list the window shows already reflects the auto-delete.
void TfrmQSAStatus::FormCreate(const std::vector<std::string>& arguments) {
  store_host_name(local_host_name());
  qsaStartupTM();
  AutoDeleteJobs();
  ShownJob_ = 0;
  AutoFollow_ = true;
  ExeDir_ = exe_folder(QCoreApplication::applicationFilePath().toStdString());
  NoticeshowPath_ = ExeDir_ + "/noticeshow";
  // The second argument is true when the cache holds no queues or this is the first run.
  messages_.start(arguments, cache_.QueueObjects.empty() || is_first_run());
}

void TfrmQSAStatus::job_added() {
  RefreshPending_ = true;
  pending_new_jobs_ = true;
}

void TfrmQSAStatus::job_status_changed(std::uint64_t job) {
  RefreshPending_ = true;
  // An id of 0 or above 32 bits cannot name one job, for example 0x100000000, so the next tick
  // rebuilds the whole list.
  if (job != 0 && job <= 0xFFFFFFFFu) {
    pending_jobs_.insert(static_cast<std::uint32_t>(job));
  } else {
    pending_full_ = true;
  }
  // The shown job's status is redrawn at once rather than waiting for the timer.
  if (ShownJob_ != 0 && job == ShownJob_) ShowJobStatus(ShownJob_);
}

// The status bar stays with the selected job: a released job is still the one highlighted.
void TfrmQSAStatus::job_released() { busy_.reset(); }

void TfrmQSAStatus::queues_changed() {
  cache_.Reload();
  FillQueueTree();
}

void TfrmQSAStatus::tick() {
  // Any exception from a tick is caught so the timer keeps running; timer_errors_ decides whether
  // its message is shown.
  try {
    task_manager_watch_.tick(TaskManagerWatch::Clock::now());
    tick_steps();
    timer_errors_.succeeded();
  } catch (const std::exception& error) {
    if (timer_errors_.should_show(error.what())) {
      platform::msgbox::show({"Pellanor", error.what(), platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok});
    }
  }
}

void TfrmQSAStatus::tick_steps() {
  // Without a pending refresh, the tick skips both the job update and the auto-delete.
  if (!RefreshPending_) return;
  update_pending_jobs();
  RefreshPending_ = false;
  const AutoDeleteSettings settings = read_auto_delete_settings();
  // AutoDeleteJobs runs once for each setting that is on, so twice when both are on.
  if (settings.on_print) AutoDeleteJobs();
  if (settings.on_count) AutoDeleteJobs();
}

}  // namespace deskpane
