#pragma once
// TfrmQSAStatus, "Pellanor Status": the queues ("virtual printer ports") in a tree, the jobs of
// the selected queue in a list, one job's status in the status bar. It receives the program's
// messages (the library's broadcasts and its own posts) through AppMessage; broadcasts only
// set RefreshPending, and the 500 ms timer rebuilds the list at most once per tick.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QMainWindow>
#include <QTimer>

#include "deskpane/cache/object_manager.h"
#include "deskpane/job_actions/failure_notice.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/repeat_gate.h"
#include "platform/ipc/message.h"
#include "platform/ipc/window_registry.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;
class QToolButton;

namespace deskpane {

class ElidedLabel;
class JobItem;
class MessagePump;

inline constexpr std::uint32_t UM_FIRSTRUN = platform::ipc::WM_USER + 28;
inline constexpr std::uint32_t UM_SLPPICK = platform::ipc::WM_USER + 29;

// The dialogs that other parts of the program bring; each runs modally and returns when closed.
struct StatusWindowDialogs {
  std::function<bool()> port_wizard;     // true when it closed with OK
  std::function<void()> printer_wizard;
  std::function<void(std::uint32_t job, std::uint32_t thread)> slp_picker;
  // The port wizard on one queue's properties, found by the queue's id (names may repeat); true
  // when it closed with OK.
  std::function<bool(std::uint32_t queue)> queue_wizard;
};

class TfrmQSAStatus : public QMainWindow {
 public:
  // Created hidden; the creation steps of the program's start run here.
  TfrmQSAStatus(TcvnObjectMgr& cache, MessagePump& pump, const std::vector<std::string>& arguments,
                StatusWindowDialogs dialogs = {});
  ~TfrmQSAStatus() override;

  // The application-wide handler: every message of the thread's queue passes here.
  void AppMessage(const platform::ipc::Message& message);
  // One tick of the 500 ms timer.
  void Tick();

  void FillQueueTree();
  void RefreshJobList();
  void ShowJobStatus(std::uint32_t job_id);
  void HandleCmdLineMessage(std::uint64_t wparam);
  void RunFirstRunWizards();
  // Shown and brought to the front.
  void ShowInFront();
  void SaveSettings() const;
  void RestoreSettings();

  // What tests look at.
  QTreeWidget* queue_tree() const { return tvwQueues_; }
  QTreeWidget* job_list() const { return lvwJobs_; }
  QString status_panel(int index) const;
  QLabel* status_label(int index) const;
  bool refresh_pending() const { return RefreshPending_; }
  std::uint32_t shown_job() const { return ShownJob_; }
  int list_rebuilds() const { return list_rebuilds_; }
  // Ticks that brought only the changed rows up to date.
  int list_updates() const { return list_updates_; }
  std::uint32_t ui_message_id() const { return UIMessage_; }
  std::uint32_t slp_message_id() const { return SLPMessage_; }
  std::uint32_t vp_wizard_message_id() const { return VPWizMessage_; }
  std::uint32_t setup_wizard_message_id() const { return SetupWizMessage_; }
  QAction* action(const QString& object_name) const;
  QMenu* list_popup() const { return popListView_; }
  QMenu* generic_popup() const { return popGeneric_; }
  std::int32_t busy_count() const { return busy_.value(); }
  // The user's jobs that have not finished, as the cache last saw them.
  std::size_t waiting_jobs() const;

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
  bool DropFiles(const std::vector<std::string>& paths);
  void HostActivated(std::uint64_t job);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void ConnectJobActions();
  std::vector<std::uint32_t> SelectedJobs() const;
  void RunJobCommand(const QString& label,
                     const std::function<void(const std::vector<std::uint32_t>&, const JobProgress&)>& command);
  QMenu* BuildListPopup();
  QMenu* BuildGenericPopup();
  void FormCreate(const std::vector<std::string>& arguments);
  void RegisterWindow();
  void HandleUiMessage(std::uint64_t wparam, std::uint64_t lparam);
  void HandleSlpMessage(std::uint64_t wparam, std::uint64_t lparam);
  void OpenWizardOnce(const std::function<void()>& open);
  void RunPortWizard();
  void OpenSlpPicker();
  void TickSteps();
  void tvwQueuesClick();
  void lvwJobsChange();
  void lvwJobsClick();
  void ShowPopup(const QPoint& where, bool over_jobs);
  void ClearStatusPanels();
  void SetToolbarVisible(bool visible);
  void SetStatusBarVisible(bool visible);
  std::optional<std::uint32_t> SelectedQueue() const;
  // Runs `change` on the selected queue of a freshly loaded cache; applies it when it answers
  // true, and shows `failure` with the reason when the library refuses it.
  void ChangeSelectedQueue(const std::function<bool(TcvnQueue&)>& change, const std::string& failure);
  bool AskAndDeleteQueue(TcvnQueue& queue);
  bool UpdateJobItems(const std::vector<JobRow>& rows);
  void ReplaceJobItems(const std::vector<JobRow>& rows);
  void AfterJobsChanged();
  void ClearPendingJobs();
  // A full rebuild from now on, not only the jobs the broadcasts named.
  void MarkListStale() {
    RefreshPending_ = true;
    PendingFull_ = true;
  }
  void UpdatePendingJobs();
  int RowPlace(const JobRow& row) const;
  void PlaceJobRow(const JobRow& row);
  JobItem* InsertJobRow(const JobRow& row);
  void TakeOutJobRow(std::uint32_t id);
  void SortJobs(int column, Qt::SortOrder order);
  void JobBecameCurrent(QTreeWidgetItem* item);
  QPoint KeyboardMenuPlace(QTreeWidget* view) const;

  TcvnObjectMgr& cache_;
  MessagePump& pump_;
  StatusWindowDialogs dialogs_;
  std::optional<platform::ipc::WindowRegistration> registration_;

  // Controls.
  QSplitter* splitter_ = nullptr;
  QWidget* pnlQueues_ = nullptr;
  QTreeWidget* tvwQueues_ = nullptr;
  QTreeWidget* lvwJobs_ = nullptr;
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
  std::uint32_t UIMessage_ = 0;
  std::uint32_t SLPMessage_ = 0;
  std::uint32_t SetupWizMessage_ = 0;
  std::uint32_t VPWizMessage_ = 0;
  bool RefreshPending_ = false;
  bool WizardLatch_ = false;
  std::uint32_t LastStatusCode_ = 0;
  std::uint32_t ShownJob_ = 0;
  std::uint32_t SlpJob_ = 0;
  std::uint32_t SlpThread_ = 0;
  bool SlpPickPosted_ = false;
  bool AutoFollow_ = true;
  std::string ExeDir_;
  std::string NoticeshowPath_;

  // What the broadcasts since the last tick named: jobs changed, jobs added (their ids unknown),
  // or everything.
  std::unordered_set<std::uint32_t> PendingJobs_;
  bool PendingNewJobs_ = false;
  bool PendingFull_ = false;
  std::unordered_map<std::uint32_t, JobItem*> items_by_id_;  // the list's rows; the list owns them
  JobOrder order_;

  FailureNoticeCounter busy_;
  RepeatGate timer_errors_;
  int list_rebuilds_ = 0;
  int list_updates_ = 0;
};

}  // namespace deskpane
