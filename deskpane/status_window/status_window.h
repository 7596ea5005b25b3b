#pragma once
// TfrmQSAStatus, "Pellanor Status": the queues ("virtual printer ports") in a tree, the jobs of
// the selected queue in a list, one job's status in the status bar. The program's messages (the
// library's broadcasts and its own posts) reach it through ProgramMessages; broadcasts only set
// RefreshPending, and the 500 ms timer brings the list up to date at most once per tick.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QMainWindow>
#include <QTimer>

#include "deskpane/cache/object_manager.h"
#include "deskpane/job_actions/failure_notice.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/program_messages.h"
#include "deskpane/status_window/repeat_gate.h"
#include "deskpane/status_window/task_manager_watch.h"
#include "platform/ipc/message.h"
#include "platform/ipc/window_registry.h"

class QAction;
class QLabel;
class QMenu;
class QModelIndex;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QToolBar;
class QToolButton;

namespace deskpane {

class ElidedLabel;
class JobTableModel;
class MessagePump;

// Tests and the benchmark find the controls by their object names: "tvwQueues" (the queue
// tree), "lvwJobs" (the job list, over a JobTableModel), "stsPanel0" and "stsPanel1" (the status
// bar), "popListView" and "popGeneric" (the pop-up menus), and each command by its "mni" name.
class TfrmQSAStatus : public QMainWindow, private StatusWindowNotes {
 public:
  // Created hidden; the creation steps of the program's start run here.
  TfrmQSAStatus(TcvnObjectMgr& cache, MessagePump& pump, const std::vector<std::string>& arguments,
                StatusWindowDialogs dialogs = {});
  ~TfrmQSAStatus() override;

  // The application-wide handler: every message of the thread's queue passes here.
  void AppMessage(const platform::ipc::Message& message) { messages_.AppMessage(message); }
  const ProgramMessages& messages() const { return messages_; }
  // One tick of the 500 ms timer.
  void tick();

  void FillQueueTree();
  void RefreshJobList();
  void ShowJobStatus(std::uint32_t job_id);
  // Shown and brought to the front.
  void show_in_front() override;
  void SaveSettings() const;
  void RestoreSettings();

  // What tests look at.
  [[nodiscard]] bool refresh_pending() const { return RefreshPending_; }
  std::uint32_t shown_job() const { return ShownJob_; }
  int list_rebuilds() const { return list_rebuilds_; }
  // The 500 ms timer: a test that ticks by hand stops it, so a slow machine cannot tick between.
  QTimer& main_timer() { return tmrMain_; }
  // Ticks that brought only the changed rows up to date.
  int list_updates() const { return list_updates_; }
  QAction* action(const QString& object_name) const;
  std::int32_t busy_count() const { return busy_.value(); }
  // The user's jobs that have not finished, as the cache last saw them.
  std::size_t waiting_jobs() const;
  TaskManagerWatch& task_manager_watch() { return task_manager_watch_; }

  // The job actions and the commands of the menus.
  void DoCancelJob();
  void DoDeleteJob();
  void DoRetry();
  void DoShowJobProps();
  void mniPrinterDeleteClick();
  void mniRenameVPPClick();
  void mniUpdateClick();
  void mniPrintersOptionsClick();
  void mniHelpContentsClick();
  void mniHelpAboutClick();
  void AutoDeleteJobs();
  // Files dropped on a queue node (or on the list: the selected queue); true when one became a job.
  [[nodiscard]] bool drop_files(const std::vector<std::string>& paths);
  void host_activated(std::uint64_t job) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  [[nodiscard]] bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_controls();
  void build_menus();
  void connect_job_actions();
  std::vector<std::uint32_t> selected_jobs() const;
  void run_job_command(const QString& label,
                       const std::function<void(const std::vector<std::uint32_t>&, const JobProgress&)>& command);
  QMenu* build_list_popup();
  QMenu* build_generic_popup();
  void FormCreate(const std::vector<std::string>& arguments);
  void register_window();
  // What the program's messages ask of the window.
  void job_added() override;
  void jobs_stale() override { mark_list_stale(); }
  void job_status_changed(std::uint64_t job) override;
  void job_released() override;
  void queues_changed() override;
  void tick_steps();
  void tvwQueuesClick();
  void lvwJobsChange();
  void lvwJobsClick();
  void show_popup(const QPoint& where, bool over_jobs);
  void clear_status_panels();
  void set_toolbar_visible(bool visible);
  void set_status_bar_visible(bool visible);
  [[nodiscard]] std::optional<std::uint32_t> selected_queue() const;
  // Runs `change` on the selected queue of a freshly loaded cache; applies it when it answers
  // true, and shows `failure` with the reason when the library refuses it.
  void change_selected_queue(const std::function<bool(TcvnQueue&)>& change, const std::string& failure);
  [[nodiscard]] bool ask_and_delete_queue(TcvnQueue& queue);
  void replace_job_rows(std::vector<JobRow> rows);
  void after_jobs_changed(const std::vector<std::uint32_t>* changed = nullptr);
  // The newest job of the shown queue becomes the selected row.
  void select_newest_job();
  void clear_pending_jobs();
  // A full rebuild from now on, not only the jobs the broadcasts named.
  void mark_list_stale() {
    RefreshPending_ = true;
    pending_full_ = true;
  }
  void update_pending_jobs();
  void sort_jobs(int column, Qt::SortOrder order);
  // The status bar speaks of the selected job (selected_job_for_status), or of none.
  std::uint32_t selected_job_for_status() const;
  void show_selected_job();
  int selected_job_count() const;
  // The columns after Name as the user sized them, fitted to the list's width (job_columns.h).
  void fit_columns();
  void column_resized(int column, int width);
  QPoint keyboard_menu_place(QTreeView* view) const;

  TcvnObjectMgr& cache_;
  MessagePump& pump_;
  StatusWindowDialogs dialogs_;
  ProgramMessages messages_;
  std::optional<platform::ipc::WindowRegistration> registration_;

  // Controls.
  QSplitter* splitter_ = nullptr;
  QWidget* pnlQueues_ = nullptr;
  QTreeWidget* tvwQueues_ = nullptr;
  QTreeView* lvwJobs_ = nullptr;
  JobTableModel* jobs_ = nullptr;
  QToolBar* pnlToolbar_ = nullptr;
  QToolButton* btnDocCancel_ = nullptr;
  QToolButton* btnDocDelete_ = nullptr;
  QToolButton* btnDocProperties_ = nullptr;
  QToolButton* btnDocReprint_ = nullptr;
  QLabel* panel0_ = nullptr;
  ElidedLabel* panel1_ = nullptr;
  QMenu* popListView_ = nullptr;
  QMenu* popGeneric_ = nullptr;
  QTimer tmrMain_;

  // The window's own fields.
  std::uint32_t CurrentQueue_ = 0;
  bool RefreshPending_ = false;
  std::uint32_t LastStatusCode_ = 0;
  std::uint32_t ShownJob_ = 0;
  bool AutoFollow_ = true;
  std::string ExeDir_;
  std::string NoticeshowPath_;

  // What the broadcasts since the last tick named: jobs changed, jobs added (their ids unknown),
  // or everything.
  std::unordered_set<std::uint32_t> pending_jobs_;
  bool pending_new_jobs_ = false;
  bool pending_full_ = false;
  // While the window itself changes the list, the view's signals are not the user's doing.
  bool list_quiet_ = false;
  // The widths of the columns after Name as the user (or the stored layout) set them; the
  // list shows them fitted to its width.
  std::vector<int> preferred_widths_;
  bool fitting_columns_ = false;

  FailureNoticeCounter busy_;
  RepeatGate timer_errors_;
  TaskManagerWatch task_manager_watch_;
  int list_rebuilds_ = 0;
  int list_updates_ = 0;
};

}  // namespace deskpane
