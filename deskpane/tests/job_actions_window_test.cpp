// The job actions, the picker and the dialogs on the offscreen platform, over a real library:
// what the library holds afterwards, what the boxes say, and what reaches the task manager's
// queue.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <functional>

#include "common/status_messages.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/job_actions/job_progress.h"
#include "deskpane/job_properties/job_properties.h"
#include "deskpane/options/options_dialog.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/slp_picker/slp_answer.h"
#include "deskpane/slp_picker/slp_picker.h"
#include "deskpane/status_line/status_summary.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tests/library_fixture.h"
#include "deskpane/tests/status_window_probe.h"
#include "platform/identity/sid.h"
#include "platform/msgbox/msgbox.h"
#include "platform/registry/hive_store.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/private/store_lock_wait.h"

namespace deskpane {
namespace {

using namespace probe;
namespace msg = pellanor::common::msg;
namespace msgbox = platform::msgbox;
namespace keys = spoolcore::store_keys;
namespace fs = std::filesystem;
namespace reg = platform::registry;

// Fixture over a real library from LibraryTest. Each test gets a message pump whose delivered
// messages pile up in received_, and a recording message-box provider that answers Ok. A test
// builds its layout with add_queue, add_job and the like, then opens a status window on one queue
// and triggers actions by their object names.
class JobActionsTest : public testing::LibraryTest {
 protected:
  // The recording provider is installed before the pump or any window exists, so every box from
  // then on is recorded and none is shown. A fatal assertion here ends SetUp when the pump cannot
  // be made, with the error's message.
  void SetUp() override {
    LibraryTest::SetUp();
    answer(msgbox::Answer::Ok);
    std::error_code ec;
    pump_ = MessagePump::create(ec);
    ASSERT_TRUE(pump_) << ec.message();
    pump_->set_handler([this](const platform::ipc::Message& m) { received_.push_back(m); });
  }

  // The objects go in the reverse of their making: the window, then the cache and the pump it was
  // built from. Then the provider is unset, so no later test sees this test's recorder.
  void TearDown() override {
    window_.reset();
    cache_.reset();
    pump_.reset();
    msgbox::set_provider(nullptr);
    LibraryTest::TearDown();
  }

  // Replaces the recorder with a new one that gives `given` to every box. box_texts therefore
  // starts empty after each call, and a test calls this between steps to count only the boxes of
  // the next step.
  void answer(msgbox::Answer given) {
    boxes_ = std::make_shared<msgbox::RecordingProvider>(given);
    msgbox::set_provider(boxes_);
  }

  // Shown, with the queue selected.
  TfrmQSAStatus& open_window(std::uint32_t queue, StatusWindowDialogs dialogs = {}) {
    // A fresh cache for each window. The window is handed the cache, the pump, no arguments and
    // the dialog hooks, and is shown before the queue is selected.
    cache_ = std::make_unique<TcvnObjectMgr>();
    window_ = std::make_unique<TfrmQSAStatus>(*cache_, *pump_, std::vector<std::string>{}, std::move(dialogs));
    window_->show();
    select_queue(queue);
    return *window_;
  }

  // Matches on the id stored under Qt::UserRole, not on the shown name, because tests make two
  // queues both named "Office". When nothing matches, the current item stays as it was.
  void select_queue(std::uint32_t queue) {
    QTreeWidget* tree = queue_tree(*window_);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      if (tree->topLevelItem(i)->data(0, Qt::UserRole).toUInt() == queue) tree->setCurrentItem(tree->topLevelItem(i));
    }
  }

  // The text of the job's row in `column`; none when the job is not listed.
  std::optional<QString> job_column(std::uint32_t job, JobColumn column) const {
    // row_of finds the row by job id; nullopt from it means the job is not in the list, which
    // tests use to tell "not listed" from "empty text".
    const std::optional<int> row = row_of(*window_, job);
    if (!row) return std::nullopt;
    return job_text(*window_, *row, column);
  }

  // Runs `act` on the modal dialog of that name once it is open.
  static void when_open(const char* name, std::function<void(QDialog&)> act, int tries = 100) {
    // A modal dialog blocks in its own event loop, so the step on it is scheduled before the
    // action that opens it. The timer fires inside that loop and looks for a visible QDialog with
    // the given object name. If there is none, it schedules itself again 10 ms later, up to
    // `tries` more times. With the default of 100 that is about a second before the test fails.
    QTimer::singleShot(10, qApp, [name, act, tries] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->objectName() == name && dialog->isVisible()) return act(*dialog);
      }
      if (tries == 0) {
        ADD_FAILURE() << name << " did not open";
      } else {
        when_open(name, act, tries - 1);
      }
    });
  }

  // Selects each row listed right now; rows added later need another call after a refresh.
  void select_all_jobs() {
    for (int row = 0; row < job_count(*window_); ++row) select_job(*window_, row);
  }

  // Reads through a new TcvnObjectMgr, so the answer is what the library holds, not the window's
  // cache. Returns a copy, or nullopt once the job is gone.
  static std::optional<TcvnJob> job(std::uint32_t id) {
    TcvnObjectMgr fresh;
    if (const TcvnJob* found = fresh.FindJob(id)) return *found;
    return std::nullopt;
  }

  // Texts of the boxes recorded since the last answer() call, in the order they were shown.
  std::vector<std::string> box_texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_->boxes()) texts.push_back(box.text);
    return texts;
  }

  // Pending Qt events are processed first so posted work runs, then the pump is drained so
  // messages sent to this thread reach the handler. The result is everything gathered since
  // received_ was last cleared.
  std::vector<platform::ipc::Message> delivered() {
    QApplication::processEvents();
    pump_->drain();
    return received_;
  }

  std::shared_ptr<msgbox::RecordingProvider> boxes_;
  std::unique_ptr<MessagePump> pump_;
  std::unique_ptr<TcvnObjectMgr> cache_;
  std::unique_ptr<TfrmQSAStatus> window_;
  // Grows over the whole test; the SLP tests clear it for each case.
  std::vector<platform::ipc::Message> received_;
};

// Three jobs are selected: one succeeded, one started and one failed. Delete removes the two
// finished ones, keeps the started one, and shows exactly one refusal box, captioned "Pellanor".
TEST_F(JobActionsTest, DeleteRemovesFinishedJobsAndWarnsOnceForOneStillPrinting) {
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t printed = add_job(queue, "printed", QSA_PROGRESS_SUCCEEDED);
  const std::uint32_t printing = add_job(queue, "printing");
  // A progress report of "started" makes this job count as still printing.
  qsaSetJobStatus(printing, 0, StatusCategory::Progress, QSA_PROGRESS_STARTED, nullptr);
  const std::uint32_t failed = add_job(queue, "failed", QSA_PROGRESS_FAILED);
  TfrmQSAStatus& window = open_window(queue);
  select_all_jobs();
  // Rebuilds are counted just before the action, so a difference of exactly 1 means one rebuild
  // during the trigger. The list then drops from 3 rows to 1.
  const int rebuilds = window.list_rebuilds();
  window.action("mniDocDelete")->trigger();
  EXPECT_FALSE(job(printed));
  EXPECT_FALSE(job(failed));
  EXPECT_TRUE(job(printing));
  EXPECT_EQ(box_texts(), std::vector<std::string>{std::string(kDeleteRefusedText)});
  EXPECT_EQ(boxes_->boxes()[0].caption, "Pellanor");
  EXPECT_EQ(window.list_rebuilds(), rebuilds + 1);  // at once, not at the next tick
  EXPECT_EQ(job_count(window), 1);
}

// A drag of files offers copy and move; a move would let the source delete the user's file,
// so the drop is always taken as a copy, also when the user asks for a move (Shift).
TEST_F(JobActionsTest, ADropIsTakenAsACopyNeverAsAMove) {
  // Each case sends an enter and a drop, both with Shift held, to the job list's viewport, which
  // is what receives drag events.
  const std::uint32_t queue = add_queue("Office");
  const fs::path file = root_ / "letter.txt";
  std::ofstream(file) << "letter\n";
  TfrmQSAStatus& window = open_window(queue);
  QMimeData data;
  data.setUrls(QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  QWidget* list = job_list(window)->viewport();
  // One offer from the drag source and the action the window is expected to take for it.
  struct Case {
    Qt::DropActions offered;
    Qt::DropAction taken;  // IgnoreAction: refused
  };
  // Copy+Move offered gives Copy. Move+Link gives Link. Move alone is refused, since no copy or
  // link is offered.
  const Case cases[] = {{Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
                        {Qt::MoveAction | Qt::LinkAction, Qt::LinkAction},
                        {Qt::MoveAction, Qt::IgnoreAction}};
  // Each accepted drop adds one job, so after the three cases the expected totals run 1, 2, 2.
  std::size_t jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.offered));
    QDragEnterEvent enter(QPoint(10, 10), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(list, &enter);
    // The enter's action is checked only where a drop should be taken; a refused entry is judged
    // by the drop alone.
    if (c.taken != Qt::IgnoreAction) {
      EXPECT_EQ(enter.dropAction(), c.taken);
    }
    QDropEvent drop(QPointF(10, 10), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(list, &drop);
    EXPECT_EQ(drop.isAccepted(), c.taken != Qt::IgnoreAction);
    if (drop.isAccepted()) {
      EXPECT_EQ(drop.dropAction(), c.taken);
      ++jobs;
    }
    EXPECT_EQ(job_ids().size(), jobs);
  }
  // The source file still exists after all three drops.
  EXPECT_TRUE(fs::exists(file));
}

// A drop that makes no job tells the drag source so and the user why; the files that became
// jobs are still taken.
TEST_F(JobActionsTest, ADropThatMakesNoJobSaysWhyAndIsRefused) {
  // Replacing the spool folder with a plain file makes the spool copy fail for the one dropped
  // file, so the drop makes no job.
  const std::uint32_t queue = add_queue("Office");
  const fs::path file = root_ / "letter.txt";
  std::ofstream(file) << "letter\n";
  // The spool folder is a file: no spool copy can be made.
  const fs::path spool = root_ / "install" / "Spool";
  fs::remove_all(spool);
  std::ofstream(spool) << "not a folder\n";
  TfrmQSAStatus& window = open_window(queue);
  QMimeData data;
  data.setUrls(QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  QWidget* list = job_list(window)->viewport();
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &drop);
  EXPECT_FALSE(drop.isAccepted()) << "the source is told that nothing was taken";
  EXPECT_TRUE(job_ids().empty());
  ASSERT_EQ(box_texts().size(), 1u);
  const std::string text = box_texts()[0];
  // The box starts with the quoted path followed by " was not printed: ".
  EXPECT_EQ(text.rfind("\"" + file.string() + "\" was not printed: ", 0), 0u) << text;
  // The fixed text adds 20 characters to the path (two quotes plus " was not printed: "), so a
  // length above path + 24 needs a reason of at least five characters.
  EXPECT_GT(text.size(), file.string().size() + 24) << "with the library's reason";
}

// While another program holds the user's store for writing, deleting a job, renaming a queue
// and deleting a queue change nothing once the store gives up waiting, and each says so in a
// box. The store waits a second here instead of its ten, in the library's registry layer and in
// the program's own.
class StoreFailureTest : public JobActionsTest {
 protected:
  // The wait is shortened before the base SetUp and restored only after the base TearDown, so
  // everything in between uses one second.
  void SetUp() override {
    set_lock_wait(std::chrono::seconds(1));
    JobActionsTest::SetUp();
  }

  void TearDown() override {
    JobActionsTest::TearDown();
    set_lock_wait(reg::kDefaultLockWait);
  }

  // Sets both layers together. The library's call takes a 32-bit millisecond count, so one second
  // is passed as 1000.
  static void set_lock_wait(std::chrono::milliseconds wait) {
    reg::set_lock_wait(wait);
    qsaSetStoreLockWait(static_cast<std::uint32_t>(wait.count()));
  }

  // Holds the user's hive in a write transaction until destroyed.
  class HeldStore {
   public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so any other writer waits on the hive
    // until the transaction ends. The destructor rolls back, so the hive is left as it was.
    explicit HeldStore(const fs::path& hive) {
      EXPECT_EQ(sqlite3_open_v2(hive.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~HeldStore() {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db_);
    }
    HeldStore(const HeldStore&) = delete;
    HeldStore& operator=(const HeldStore&) = delete;

   private:
    sqlite3* db_ = nullptr;
  };

  // The user's hive is root_/users/<SID of the current uid>.hive. The lock lasts exactly as long
  // as `act` runs, so only the triggered action meets it.
  template <class Act>
  void while_held(Act act) {
    const HeldStore held(root_ / "users" / (platform::identity::sid_of_uid(::getuid()) + ".hive"));
    act();
  }
};

// Three changes are made in turn while the hive is locked. After each, the library and the window
// show the old state, and a box reports the failure.
TEST_F(StoreFailureTest, JobAndQueueChangesThatFailSaySo) {
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t printed = add_job(queue, "printed", QSA_PROGRESS_SUCCEEDED);
  TfrmQSAStatus& window = open_window(queue);
  select_all_jobs();
  // The delete waits a second, gives up, and leaves the job. Its box is store_failure_text for
  // "delete" and one job, and it mentions "read-only".
  while_held([&] { window.action("mniDocDelete")->trigger(); });
  EXPECT_TRUE(job(printed));
  EXPECT_EQ(box_texts(), std::vector<std::string>{store_failure_text("delete", 1)});
  EXPECT_NE(box_texts()[0].find("read-only"), std::string::npos);

  // A new recorder, so only the rename's boxes are counted.
  answer(msgbox::Answer::Ok);
  select_queue(queue);
  // The rename dialog is modal, so its input is scheduled first. The text is set and marked
  // modified, then OK is clicked.
  when_open("frmVPRename", [](QDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("edtVPName");
    name->setText("Front desk");
    name->setModified(true);  // as typing does
    dialog.findChild<QPushButton*>("btnOk")->click();
  });
  // The name stays "Office" both in the library and in the tree's first item.
  while_held([&] { window.action("mniRenameVPP")->trigger(); });
  EXPECT_EQ(TcvnObjectMgr().FindQueue(queue)->Name, "Office");
  EXPECT_EQ(queue_tree(window)->topLevelItem(0)->text(0), "Office");
  ASSERT_EQ(box_texts().size(), 1u);
  EXPECT_EQ(box_texts()[0].rfind("The virtual printer port could not be renamed.", 0), 0u);

  // A queue whose job cannot be deleted stays, and the box says why.
  answer(msgbox::Answer::Ok);
  select_queue(queue);
  // The recorder answers Ok to the delete question, so two boxes follow: the question first, then
  // the failure, which counts 1 of the queue's 1 job.
  while_held([&] { window.action("mniPrinterDelete")->trigger(); });
  EXPECT_TRUE(TcvnObjectMgr().FindQueue(queue));
  EXPECT_TRUE(job(printed));
  ASSERT_EQ(box_texts().size(), 2u);
  EXPECT_EQ(box_texts()[1].rfind("The virtual printer port Office was not deleted: 1 of its 1 print jobs", 0), 0u)
      << box_texts()[1];
}

// Four jobs are selected: succeeded, failed, waiting and transformed. Cancel changes only the two
// that have not finished.
TEST_F(JobActionsTest, CancelLeavesFinishedJobsAsTheyAreAndCancelsTheOthers) {
  const std::uint32_t host = add_host("laser", "laser.example.net");
  const std::uint32_t queue = add_queue("Office", keys::object_key_name(add_destination("laser raw", host)));
  const std::uint32_t printed = add_job(queue, "printed", QSA_PROGRESS_SUCCEEDED);
  const std::uint32_t failed = add_job(queue, "failed", QSA_PROGRESS_FAILED);
  const std::uint32_t waiting = add_job(queue, "waiting");
  const std::uint32_t printing = add_job(queue, "printing", QSA_PROGRESS_TRANSFORMED);
  // A snapshot of the printed job from the library, to compare its status and completion time
  // afterwards.
  const TcvnJob before = *job(printed);
  TfrmQSAStatus& window = open_window(queue);
  select_all_jobs();
  // The history length before the cancel. An equal length afterwards means the cancel wrote no
  // entry for the printed job.
  const auto printed_history = read_job_history(printed).size();
  window.action("mniDocCancel")->trigger();

  const TcvnJob after = *job(printed);
  EXPECT_EQ(after.CompletionStatus, before.CompletionStatus) << "a printed job stays Printed";
  EXPECT_EQ(after.CompleteTime, before.CompleteTime);
  EXPECT_EQ(read_job_history(printed).size(), printed_history) << "nothing is added to its history";
  // The failed job's state bits still say failed.
  EXPECT_EQ(job(failed)->CompletionStatus & QSA_JOB_STATE_MASK, QSA_JOB_FAILED);
  for (std::uint32_t id : {waiting, printing}) {
    EXPECT_EQ(job(id)->CompletionStatus & QSA_JOB_STATE_MASK, QSA_JOB_CANCELLED) << id;
  }
  // A tick refreshes the rows from the library. The printed row keeps "Printed", a completion
  // time, and the host name "laser" rather than the destination name "laser raw".
  window.tick();
  ASSERT_TRUE(job_column(printed, kStatusColumn).has_value());
  EXPECT_EQ(job_column(printed, kStatusColumn), "Printed");
  EXPECT_FALSE(job_column(printed, kCompletedColumn)->isEmpty()) << "its completion time stays";
  EXPECT_EQ(job_column(printed, kDestinationColumn), "laser") << "and its destination";

  // Every selected job has finished now: Cancel cannot do anything, the other commands can.
  const auto cancel_enabled = [&window] {
    QToolButton* button = nullptr;
    for (QToolButton* tool : window.findChildren<QToolButton*>()) {
      if (tool->toolTip() == "Cancel") button = tool;
    }
    const bool menu = window.action("mniDocCancel")->isEnabled();
    EXPECT_EQ(window.action("mniPopCancel")->isEnabled(), menu);
    EXPECT_TRUE(button && button->isEnabled() == menu) << "the tool bar's Cancel follows the menu's";
    return menu;
  };
  select_all_jobs();
  EXPECT_FALSE(cancel_enabled());
  EXPECT_TRUE(window.action("mniDocDelete")->isEnabled());
  EXPECT_TRUE(window.action("mniDocReprint")->isEnabled());
  // One job that can still be cancelled in the selection is enough.
  const std::uint32_t another = add_job(queue, "another");
  // The refresh makes the new job appear in the list before it is selected.
  window.RefreshJobList();
  select_all_jobs();
  EXPECT_TRUE(cancel_enabled());
  // It prints: at the next update the command goes.
  qsaSetJobStatus(another, 0, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  // After the job is reported succeeded, the refresh re-evaluates the selection and Cancel is
  // disabled again.
  window.RefreshJobList();
  EXPECT_FALSE(cancel_enabled());
}

// Stop in the progress dialog ends a long command after the job in hand; what is done stays.
TEST_F(JobActionsTest, AStoppedCommandEndsAfterTheJobInHand) {
  const std::uint32_t queue = add_queue("Office");
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < 5; ++i) jobs.push_back(add_job(queue, "job " + std::to_string(i), QSA_PROGRESS_FAILED));
  std::vector<std::size_t> seen;
  // delete_jobs calls the callback after each job with the count done and the total. Returning
  // false stops it. Here done=1 returns true and done=2 returns false, so jobs 0 and 1 are deleted
  // and jobs 2 to 4 remain.
  delete_jobs(jobs, [&seen](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, 5u);
    seen.push_back(done);
    return done < 2;
  });
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
  EXPECT_FALSE(job(jobs[0]));
  EXPECT_FALSE(job(jobs[1]));
  for (std::size_t i = 2; i < jobs.size(); ++i) EXPECT_TRUE(job(jobs[i])) << i;

  // The progress dialog's Stop is what the command is told.
  QWidget owner;
  JobProgressDialog progress(&owner, "Deleting print jobs...");
  // The callable that a command receives. It returns true while the dialog has not been cancelled
  // and sets the bar's maximum to the total, here 10.
  const JobProgress step = progress.progress();
  EXPECT_TRUE(step(1, 10));
  EXPECT_EQ(progress.dialog()->maximum(), 10);
  progress.dialog()->cancel();
  EXPECT_FALSE(step(2, 10));
}

TEST_F(JobActionsTest, ReprintRefusesUnfinishedJobsAndSendsTheStoredHostNotTheShownOne) {
  const std::uint32_t host = add_host("laser", "laser.example.net");
  const std::uint32_t destination = add_destination("laser raw", host);
  const std::uint32_t queue = add_queue("Office", keys::object_key_name(destination));
  const std::uint32_t printed = add_job(queue, "printed", QSA_PROGRESS_SUCCEEDED);
  const std::uint32_t started = add_job(queue, "started");
  TfrmQSAStatus& window = open_window(queue);
  // The list shows the queue's first destination for the printed job, which has no host.
  ASSERT_TRUE(job_column(printed, kDestinationColumn).has_value());
  ASSERT_EQ(job_column(printed, kDestinationColumn)->toStdString(), "laser");
  select_all_jobs();
  // Reprint runs through the popup menu's action. The started job is refused with one box, and the
  // printed job is reset.
  window.action("mniPopReprint")->trigger();
  EXPECT_EQ(box_texts(), std::vector<std::string>{std::string(kReprintRefusedText)});
  const auto history = read_job_history(printed);
  ASSERT_FALSE(history.empty());
  // The reset entry carries host 0, the job's own host, and not the destination shown in the list.
  EXPECT_EQ(history.back().category, StatusCategory::Reset);
  EXPECT_EQ(history.back().host, 0u);  // not the destination shown in its place
  // The printed job's state bits now say started.
  EXPECT_EQ(job(printed)->CompletionStatus & QSA_JOB_STATE_MASK, QSA_JOB_STARTED);
  EXPECT_EQ(read_job_history(started).size(), 1u);  // refused: no new entry
}

TEST_F(JobActionsTest, ADropSubmitsTheFilesAndNamesWhatItRefused) {
  const std::uint32_t queue = add_queue("Office");
  // A second queue, so that finding every job in the selected one shows where the drop sends its
  // files.
  add_queue("Other");
  const fs::path a = root_ / "a.txt", b = root_ / "b.ps", folder = root_ / "folder";
  std::ofstream(a) << "first\n";
  std::ofstream(b) << "second\n";
  fs::create_directory(folder);
  TfrmQSAStatus& window = open_window(queue);
  QMimeData data;
  // The folder sits between the two files; it is refused while the files on either side still
  // become jobs.
  data.setUrls(QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(a.string())),
                           QUrl::fromLocalFile(QString::fromStdString(folder.string())),
                           QUrl::fromLocalFile(QString::fromStdString(b.string()))});
  QWidget* list = job_list(window)->viewport();
  // A drop reaches the widget that accepted the drag's entry.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &drop);
  TcvnObjectMgr fresh;
  std::vector<std::pair<std::string, std::string>> submitted;
  // Each job must belong to the selected queue. Its stored name is collected for the comparison
  // below.
  for (const auto& j : fresh.JobObjects) {
    EXPECT_EQ(j->QueueID, queue);
    submitted.emplace_back(j->FilePath.empty() ? "" : fs::path(j->Name).filename().string(), j->Name);
  }
  ASSERT_EQ(submitted.size(), 2u);
  std::vector<std::string> names{submitted[0].second, submitted[1].second};
  // Sorted, because the comparison is against the dropped paths in order and job order is not
  // assumed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{a.string(), b.string()}));
  // Only the folder is named in a box; the two files give none.
  EXPECT_EQ(box_texts(), std::vector<std::string>{"\"" + folder.string() + "\" is a folder and was not printed."});
  EXPECT_EQ(job_count(window), 2);
}

// Two queues share the name "Office"; the second is selected, so a lookup by name could hit the
// wrong one.
TEST_F(JobActionsTest, QueueDeleteAsksFindsByIdAndSendsNothingStaleLater) {
  const std::uint32_t host = add_host("laser", "laser.example.net");
  const std::uint32_t destination = add_destination("laser raw", host);
  // Only the first queue gets a destination; the second has none.
  const std::uint32_t first = add_queue("Office", keys::object_key_name(destination));
  const std::uint32_t second = add_queue("Office");
  TfrmQSAStatus& window = open_window(second);
  ASSERT_EQ(queue_tree(window)->currentItem()->data(0, Qt::UserRole).toUInt(), second);
  // Answering Cancel to the question leaves both queues in the tree.
  answer(msgbox::Answer::Cancel);
  window.action("mniPrinterDelete")->trigger();
  EXPECT_EQ(queue_tree(window)->topLevelItemCount(), 2);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Delete Virtual Printer Office?"});
  EXPECT_EQ(boxes_->boxes()[0].caption, "Warning");

  // Meanwhile another program rewrites the first queue's destinations.
  const std::uint32_t other = add_destination("laser pcl", host);
  const std::string other_list = keys::object_key_name(other);
  // Rewrites the first queue's destination list to the new destination, directly through the
  // library and behind the window's cache.
  QueueRecord rewritten{first, "Office", 1, 0, 0, 0, 0, 1, "", other_list.c_str(), ""};
  ASSERT_EQ(qsaModQueue(first, &rewritten, ModOperation::Modify), ResultCode::Success);

  answer(msgbox::Answer::Ok);
  select_queue(second);
  // With Ok, the delete, this time from the popup menu, removes only the second queue. The first
  // keeps the rewritten destinations, so the window wrote nothing stale for it.
  window.action("mniPopPrinterDelete")->trigger();
  TcvnObjectMgr fresh;
  ASSERT_EQ(fresh.QueueObjects.size(), 1u);
  EXPECT_EQ(fresh.QueueObjects[0]->Id, first);
  EXPECT_EQ(fresh.QueueObjects[0]->Destinations, keys::object_key_name(other));
  EXPECT_TRUE(fresh.FindDestination(destination));  // a queue's destinations stay
  EXPECT_EQ(queue_tree(window)->topLevelItemCount(), 1);
  // A later apply of the window's cache sends nothing again.
  qsaModQueue(first, &rewritten, ModOperation::Modify);
  EXPECT_TRUE(cache_->ApplyChanges());
  EXPECT_EQ(TcvnObjectMgr().QueueObjects.size(), 1u);
}

// Messages are handled while the queue question waits. A wizard that another program asks for
// meanwhile would load the cache again under the queue the question is about: it waits its turn.
TEST_F(JobActionsTest, AWizardAskedForWhileTheQueueQuestionWaitsLeavesTheQueueAlone) {
  const std::uint32_t queue = add_queue("Office");
  add_queue("Lab");
  int wizards = 0;
  StatusWindowDialogs dialogs;
  // Counts the wizard's runs. Returning true is how the hook reports it finished.
  dialogs.port_wizard = [&wizards] {
    ++wizards;
    return true;  // finished: the window loads the cache again
  };
  TfrmQSAStatus& window = open_window(queue, std::move(dialogs));
  // Runs `meanwhile` from inside show, while the delete question is being asked, and then answers
  // Ok.
  struct AskingProvider final : msgbox::Provider {
    std::function<void()> meanwhile;
    msgbox::Answer show(const msgbox::Box& /*box*/) override {
      meanwhile();
      return msgbox::Answer::Ok;
    }
  };
  auto asking = std::make_shared<AskingProvider>();
  // Calls AppMessage directly with the wizard message id, as another program's request would
  // arrive.
  asking->meanwhile = [&window] { window.AppMessage({window.messages().vp_wizard_message_id(), 0, 0}); };
  msgbox::set_provider(asking);
  window.action("mniPrinterDelete")->trigger();
  // When the trigger returns, the wizard has not run, "Office" is deleted, and "Lab" is the one
  // queue left in the library and in the tree.
  EXPECT_EQ(wizards, 0);
  const TcvnObjectMgr fresh;
  ASSERT_EQ(fresh.QueueObjects.size(), 1u);
  EXPECT_EQ(fresh.QueueObjects[0]->Name, "Lab");
  EXPECT_EQ(queue_tree(window)->topLevelItemCount(), 1);
}

// A queue goes with its jobs and their spool copies, after the question says how many; one not
// finished is cancelled first.
TEST_F(JobActionsTest, DeletingAQueueDeletesItsJobsAfterSayingHowMany) {
  // Two of the queue's jobs, one finished and one started, and one job in another queue that must
  // survive.
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t other = add_queue("Lab");
  add_job(queue, "printed", QSA_PROGRESS_SUCCEEDED);
  const std::uint32_t printing = add_job(queue, "printing");
  qsaSetJobStatus(printing, 0, StatusCategory::Progress, QSA_PROGRESS_STARTED, nullptr);
  const std::uint32_t kept = add_job(other, "elsewhere");
  const fs::path spool = root_ / "install" / "Spool";
  // Counts the entries in the spool folder, taken before and after to see the deleted jobs' copies
  // go.
  const auto spool_files = [&spool] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(spool)) ++n;
    return n;
  };
  const std::size_t copies_before = spool_files();
  TfrmQSAStatus& window = open_window(queue);
  // Cancel first: the question names the queue and its 2 jobs, and all 3 jobs stay.
  answer(msgbox::Answer::Cancel);
  window.action("mniPrinterDelete")->trigger();
  ASSERT_EQ(box_texts().size(), 1u);
  EXPECT_EQ(box_texts()[0].rfind("Delete Virtual Printer Office?", 0), 0u);
  EXPECT_NE(box_texts()[0].find("Its 2 print jobs are deleted with it"), std::string::npos) << box_texts()[0];
  EXPECT_EQ(job_ids().size(), 3u) << "Cancel leaves them";

  answer(msgbox::Answer::Ok);
  // The tree is selected again before the action, which is run a second time, now answered Ok.
  select_queue(queue);
  window.action("mniPrinterDelete")->trigger();
  // Only the other queue's job remains, and the queue is gone from the library.
  EXPECT_EQ(job_ids(), std::set<std::uint32_t>{kept});
  EXPECT_FALSE(TcvnObjectMgr().FindQueue(queue));
  // The started job is cancelled before its delete, so no refusal box joins the question.
  EXPECT_EQ(box_texts().size(), 1u) << "only the question";
  // The spool holds at least two fewer entries than before.
  EXPECT_LE(spool_files() + 2, copies_before) << "their spool copies went with them";
}

TEST_F(JobActionsTest, AppliedObjectsLoseTheirFlagsSoNoLaterApplyUndoesAnything) {
  // Destination lists here are plain strings, compared as they are.
  const std::uint32_t queue = add_queue("Office", "0000000A");
  TcvnObjectMgr cache;
  // Renaming through the cache marks the queue; applying writes it and clears Flags to 0.
  cache.FindQueue(queue)->SetName("Renamed");
  EXPECT_TRUE(cache.ApplyChanges());
  EXPECT_EQ(cache.FindQueue(queue)->Flags, 0);
  // Another writer changes the queue's destinations in the library.
  QueueRecord rewritten{queue, "Renamed", 1, 0, 0, 0, 0, 1, "", "0000000B", ""};
  ASSERT_EQ(qsaModQueue(queue, &rewritten, ModOperation::Modify), ResultCode::Success);
  // The same cache is applied again. It still succeeds and the library keeps "0000000B", so the
  // cleared flags meant nothing was resent.
  EXPECT_TRUE(cache.ApplyChanges());
  EXPECT_EQ(TcvnObjectMgr().FindQueue(queue)->Destinations, "0000000B");
}

TEST_F(JobActionsTest, AQueuesPropertiesOpenByItsIdThoughNamesRepeat) {
  add_queue("Office");
  const std::uint32_t second = add_queue("Office");
  std::vector<std::uint32_t> opened;
  StatusWindowDialogs dialogs;
  // Records which queue id the properties wizard was opened for; returning false reports that the
  // wizard did not finish.
  dialogs.queue_wizard = [&](std::uint32_t queue) {
    opened.push_back(queue);
    return false;
  };
  TfrmQSAStatus& window = open_window(second, std::move(dialogs));
  // Both the Update action and a double-click on the current tree item open the second queue, by
  // id, though the first has the same name.
  window.action("mniUpdate")->trigger();
  emit queue_tree(window)->itemDoubleClicked(queue_tree(window)->currentItem(), 0);
  EXPECT_EQ(opened, (std::vector<std::uint32_t>{second, second}));
}

TEST_F(JobActionsTest, RenameOpensAtTheTreeAndAnEmptyNameKeepsTheOld) {
  const std::uint32_t queue = add_queue("Office");
  TfrmQSAStatus& window = open_window(queue);
  // Schedules the rename dialog's input, then triggers the action. Each time it checks the
  // dialog's title and that the dialog's top-left sits at the tree's top-left in screen
  // coordinates.
  const auto rename_to = [&](const QString& name) {
    when_open("frmVPRename", [&window, name](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Rename VP Port");
      EXPECT_EQ(dialog.pos(), queue_tree(window)->mapToGlobal(QPoint(0, 0)));
      dialog.findChild<QLineEdit*>("edtVPName")->setText(name);
      dialog.findChild<QPushButton*>("btnOk")->click();
    });
    window.action("mniRenameVPP")->trigger();
  };
  rename_to("Front desk");
  EXPECT_EQ(TcvnObjectMgr().FindQueue(queue)->Name, "Front desk");
  EXPECT_EQ(queue_tree(window)->topLevelItem(0)->text(0), "Front desk");
  // After OK with an empty name, the library still holds "Front desk".
  rename_to("");
  EXPECT_EQ(TcvnObjectMgr().FindQueue(queue)->Name, "Front desk");
}

TEST_F(JobActionsTest, TheOptionsSwitchesExcludeEachOtherAndOnlyOkSaves) {
  bool failure = false;
  {
    // The dialog takes the current failure-notice state and a callback for that box.
    TfrmGenOptions dialog(false, [&](bool on) { failure = on; });
    // Auto delete disables both spin boxes. Count delete then clears auto delete and enables only
    // the job count.
    dialog.auto_delete()->click();
    EXPECT_FALSE(dialog.days()->isEnabled());
    EXPECT_FALSE(dialog.jobs()->isEnabled());
    dialog.count_delete()->click();
    EXPECT_FALSE(dialog.auto_delete()->isChecked());
    EXPECT_TRUE(dialog.jobs()->isEnabled());
    EXPECT_FALSE(dialog.days()->isEnabled());
    // The job count's range is checked at both ends: a step up from 400 stays 400, and a step down
    // from 10 stays 10.
    dialog.jobs()->setValue(400);
    dialog.jobs()->stepUp();
    EXPECT_EQ(dialog.jobs()->value(), 400);
    dialog.jobs()->setValue(10);
    dialog.jobs()->stepDown();
    EXPECT_EQ(dialog.jobs()->value(), 10);
    // The count is left at 11, and the failure box fires the callback at once, before any OK.
    dialog.jobs()->stepUp();
    dialog.fail_notification()->click();
    EXPECT_TRUE(failure);
    dialog.close();  // not OK: nothing saved, but the menu item follows the box
  }
  // Closing without OK saves nothing: count delete is still off in the settings.
  EXPECT_FALSE(read_auto_delete_settings().on_count);
  {
    // The dialog shows the failure-notice state it is given.
    TfrmGenOptions dialog(true, [&](bool on) { failure = on; });
    EXPECT_TRUE(dialog.fail_notification()->isChecked());
    dialog.count_delete()->click();
    dialog.jobs()->setValue(30);
    // OK saves count delete on, print delete off, and keep 30. A new dialog reads those back.
    dialog.btnOKClick();
  }
  const AutoDeleteSettings saved = read_auto_delete_settings();
  EXPECT_TRUE(saved.on_count);
  EXPECT_FALSE(saved.on_print);
  EXPECT_EQ(saved.keep, 30);
  TfrmGenOptions again(false, {});
  EXPECT_TRUE(again.count_delete()->isChecked());
  EXPECT_EQ(again.jobs()->value(), 30);
}

TEST_F(JobActionsTest, TheFailureNoticeStartsNoticeshowOnTheEleventhReport) {
  TfrmQSAStatus& window = open_window(add_queue("Office"));
  // The first trigger checks the menu item, turning failure notices on.
  window.action("mniFailureNotification")->trigger();
  ASSERT_TRUE(window.action("mniFailureNotification")->isChecked());
  // Five activation reports and then a job-released report leave the busy count at 0.
  for (int i = 0; i < 5; ++i) window.AppMessage({window.messages().ui_message_id(), UI_NOTE_HOST_ACTIVATED, 5});
  window.AppMessage({window.messages().ui_message_id(), UI_NOTE_JOB_RELEASED, 5});
  EXPECT_EQ(window.busy_count(), 0);
  // Ten activation reports in a row leave it at -10. The eleventh sets it to 5, the message's last
  // argument.
  for (int i = 0; i < 10; ++i) window.AppMessage({window.messages().ui_message_id(), UI_NOTE_HOST_ACTIVATED, 5});
  EXPECT_EQ(window.busy_count(), -10);
  window.AppMessage({window.messages().ui_message_id(), UI_NOTE_HOST_ACTIVATED, 5});
  EXPECT_EQ(window.busy_count(), 5);
}

// The picker over a job's key, answering to this thread's queue as the task manager's.
class SlpPickerTest : public JobActionsTest {
 protected:
  // Makes a job in a new queue and writes the candidate list and the attribute text as strings
  // under the job's key in the current user's store, where the picker reads them.
  std::uint32_t waiting_job(const std::string& candidates, const std::string& attributes = "") {
    const std::uint32_t job = add_job(add_queue("SLP", "", "", 1), "slp");
    reg::RegKey key;
    EXPECT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
              reg::Status::Ok);
    key.set_string(keys::kDynaDest, candidates);
    key.set_string(keys::kDynaDestAttrs, attributes);
    return job;
  }

  // The pump's thread id, given to the picker as the address for its answers.
  std::uint32_t thread() const { return static_cast<std::uint32_t>(pump_->thread_id()); }

  // pick starts at 99 and destination at "unset"; both stay when the job's key cannot be opened,
  // which tells "no key" apart from any written value.
  static std::pair<std::uint32_t, std::string> stored(std::uint32_t job) {
    reg::RegKey key;
    std::uint32_t pick = 99;
    std::string destination = "unset";
    if (reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::Read, key) ==
        reg::Status::Ok) {
      key.get_dword(keys::kDynaPick, pick);
      key.get_string(keys::kDynaDest, destination);
    }
    return {pick, destination};
  }

  // Keeps only TM_SLP_SELECTION messages, as pairs of (wparam, lparam).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> answers() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (const auto& m : delivered()) {
      if (m.message == TM_SLP_SELECTION) seen.emplace_back(m.wparam, m.lparam);
    }
    return seen;
  }
};

TEST_F(SlpPickerTest, APickWritesTheItemWithBlanksAndTellsTheTaskManager) {
  // Candidates are separated by ';' and written name:type. Only lp2 has attributes: location and
  // color.
  const std::uint32_t job = waiting_job("lp1:raw;lp2:pcl;lp3:ps", "lp2:pcl:(location=2nd floor),(color=true);");
  TfrmSlpPicker picker(job, thread());
  ASSERT_TRUE(picker.load_job());
  ASSERT_EQ(picker.destinations()->count(), 3);
  // With no row selected, OK is disabled, and calling its handler anyway leaves the picker
  // unanswered.
  EXPECT_FALSE(picker.ok_button()->isEnabled());
  picker.OkClick();  // nothing selected: stays
  EXPECT_FALSE(picker.answered());
  picker.destinations()->setCurrentRow(1);
  // For lp2 the grid's row 1 holds location and row 2 holds color=true.
  EXPECT_EQ(picker.property_grid()->item(1, 0)->text(), "location");
  EXPECT_EQ(picker.property_grid()->item(2, 1)->text(), "true");
  picker.destinations()->setCurrentRow(0);
  // lp1 has no attributes, so the grid shows the placeholder text instead.
  EXPECT_EQ(picker.property_grid()->item(1, 1)->text(), "No SLP Attributes provided...");
  picker.destinations()->setCurrentRow(1);
  picker.OkClick();
  EXPECT_TRUE(picker.answered());
  // The pick is stored as 0 and the chosen row as "lp2 : pcl", with blanks around the colon. The
  // task manager gets kSlpPicked with the job id.
  EXPECT_EQ(stored(job), (std::pair<std::uint32_t, std::string>{0, "lp2 : pcl"}));
  EXPECT_EQ(answers(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{kSlpPicked, job}}));
}

TEST_F(SlpPickerTest, EveryOtherWayOutIsACancelSentOnce) {
  using Answers = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  struct Way {
    const char* what;
    std::function<void(TfrmSlpPicker&)> leave;
  };
  // The last way does nothing; destroying the picker at the end of the block is the leaving.
  const Way ways[] = {
      {"Cancel", [](TfrmSlpPicker& p) { (void)p.CancelClick(); }},
      {"Escape", [](TfrmSlpPicker& p) { p.reject(); }},
      {"close box", [](TfrmSlpPicker& p) { p.close(); }},
      {"the program ending", [](TfrmSlpPicker&) {}},
  };
  for (const Way& way : ways) {
    received_.clear();
    const std::uint32_t job = waiting_job("lp1:raw;lp2:pcl");
    {
      TfrmSlpPicker picker(job, thread());
      ASSERT_TRUE(picker.load_job());
      // The first attempt is answered No. It shows the cancel question and keeps the picker open.
      // The second attempt, answered Yes, closes it.
      answer(msgbox::Answer::No);
      way.leave(picker);
      if (std::string(way.what) != "the program ending") {
        EXPECT_FALSE(picker.answered()) << way.what;  // No keeps it open
        EXPECT_EQ(box_texts(), std::vector<std::string>{std::string(kSlpCancelQuestion)}) << way.what;
        answer(msgbox::Answer::Yes);
        way.leave(picker);
        EXPECT_TRUE(picker.answered()) << way.what;
      }
    }
    // Each way stores pick 1 with an empty destination. Exactly one kSlpCancelled reaches the
    // pump, though the first three ways were tried twice.
    EXPECT_EQ(stored(job), (std::pair<std::uint32_t, std::string>{1, ""})) << way.what;
    EXPECT_EQ(answers(), (Answers{{kSlpCancelled, job}})) << way.what;
  }
}

TEST_F(SlpPickerTest, AJobDeletedWhileThePickerIsOpenGetsTheCancelAndNoKey) {
  using Answers = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  const std::uint32_t job = waiting_job("lp1:raw;lp2:pcl");
  {
    TfrmSlpPicker picker(job, thread());
    ASSERT_TRUE(picker.load_job());
    // The job is cancelled and then deleted through the library while the picker is still open.
    qsaSetJobStatus(job, 0, StatusCategory::Progress, QSA_PROGRESS_CANCELLED, nullptr);
    ASSERT_EQ(qsaDeleteJob(job), ResultCode::Success);
    picker.destinations()->setCurrentRow(0);
    // A row is chosen and OK clicked, yet the answer is a cancel, and no key is made for the job.
    picker.OkClick();
  }
  EXPECT_EQ(answers(), (Answers{{kSlpCancelled, job}}));
  EXPECT_EQ(stored(job).first, 99u);  // no key was made for it
  // A job gone before the picker opens: no picker, the cancel at once.
  received_.clear();
  TfrmSlpPicker late(job, thread());
  EXPECT_FALSE(late.load_job());
  EXPECT_EQ(answers(), (Answers{{kSlpCancelled, job}}));
  EXPECT_EQ(stored(job).first, 99u);
}

TEST_F(JobActionsTest, PropertiesShowTheJobAndFilterItsHistory) {
  const std::uint32_t host = add_host("laser", "laser.example.net");
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t id = add_job(queue, "report.pdf");
  // One diagnostic, one warning and one failure report, all from the host "laser".
  qsaSetJobStatus(id, host, StatusCategory::Diagnostic, 2, nullptr);
  qsaSetJobStatus(id, host, StatusCategory::Warning, msg::kNegativeAcknowledgement, "x");
  qsaSetJobStatus(id, host, StatusCategory::Progress, QSA_PROGRESS_FAILED, nullptr);
  TcvnObjectMgr cache;
  // Made with new and no owner because closing it deletes it. The deferred-delete event posted at
  // the end makes that happen before the test ends.
  auto* dialog = new TfrmJobProps(cache, id);
  dialog->show();
  EXPECT_EQ(dialog->label_text("lblJobName"), "report.pdf");
  EXPECT_EQ(dialog->label_text("lblStatus").left(6), "Failed");
  EXPECT_EQ(dialog->label_text("lblPrintQueue"), "Office");
  QTreeWidget* tree = dialog->status_tree();
  // Two top-level items, the second named after the host. With diagnostics hidden it has 2
  // children; with them shown, 3.
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "laser");
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
  dialog->show_diagnostic()->click();
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 3);
  dialog->close();  // frees itself
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Long names and history lines are never cut without a way to read them: the dialog grows, the
// labels show "…" with the whole text as their tip, and the history scrolls sideways.
TEST_F(JobActionsTest, PropertiesKeepLongTextsReadable) {
  const std::uint32_t host = add_host("laser", "laser.example.net");
  const std::uint32_t queue = add_queue("Office");
  // A file name of about eighty characters, made long with forty 'x's.
  const fs::path file = root_ / ("Minutes of the annual general meeting " + std::string(40, 'x') + ".txt");
  std::ofstream(file) << "minutes\n";
  const std::set<std::uint32_t> before = job_ids();
  ASSERT_EQ(qsaAddJobEx(file.string().c_str(), queue, "minutes"), ResultCode::Success);
  std::uint32_t id = 0;
  // Takes the id of the one job that was not there before the add.
  for (std::uint32_t job : job_ids()) id = before.count(job) ? id : job;
  qsaSetJobStatus(id, host, StatusCategory::Warning, msg::kNegativeAcknowledgement,
                  ("queue lp is disabled " + std::string(200, 'y')).c_str());
  TcvnObjectMgr cache;
  TfrmJobProps dialog(cache, id);
  // Kept on the stack, so the dialog must not delete itself when closed.
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.show();
  QApplication::processEvents();
  EXPECT_LT(dialog.minimumSize().width(), dialog.maximumSize().width()) << "the dialog can be made larger";
  auto* name = dialog.findChild<QLabel*>("lblFileName");
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  EXPECT_EQ(name->text().toStdString(), file.string());
  EXPECT_LE(name->width(), dialog.width()) << "the name does not widen the dialog";
  EXPECT_NE(name->toolTip().indexOf(QString::fromStdString(file.filename().string())), -1)
      << "its tip has the whole name";
  // The warning is the host item's first child. Its tooltip holds the line's text, more than two
  // hundred characters long.
  QTreeWidgetItem* warning = dialog.status_tree()->topLevelItem(1)->child(0);
  ASSERT_NE(warning, nullptr);
  EXPECT_FALSE(warning->toolTip(0).isEmpty());
  EXPECT_EQ(dialog.status_tree()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_FALSE(dialog.status_tree()->header()->stretchLastSection()) << "a long line widens its column and scrolls";
}

}  // namespace
}  // namespace deskpane
