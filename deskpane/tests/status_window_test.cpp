// The status window over a real library, on the offscreen platform: the tree and the list,
// the refresh from messages, the status bar, the command line hand-over, the SLP requests,
// the wizard latch and the saved settings.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <fstream>
#include <set>

#include "common/status_messages.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/instance/single_instance.h"
#include "deskpane/options/about_dialog.h"
#include "deskpane/settings/form_settings.h"
#include "deskpane/settings/product_key.h"
#include "deskpane/status_window/exe_folder.h"
#include "deskpane/status_window/repeat_gate.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tests/status_window_probe.h"
#include "deskpane/tests/test_fuse.h"
#include "deskpane/tests/window_fixture.h"
#include "deskpane/tray/tray_host.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {
namespace {

using namespace probe;
using platform::ipc::Message;
namespace keys = spoolcore::store_keys;
namespace msg = pellanor::common::msg;
namespace reg = platform::registry;

class StatusWindowTest : public testing::WindowTest {
 protected:
  TfrmQSAStatus& open_window(std::vector<std::string> arguments = {}) { return make_window(arguments, dialogs_); }

  // Delivers what waits in the thread's queue (the posts of the window to itself included).
  void deliver() {
    QApplication::processEvents();
    pump_->drain();
  }

  // Delivers until the condition holds: a broadcast may reach the queue a moment later on a
  // busy machine. At most five seconds. The window's own timer may tick meanwhile and take the
  // mark a broadcast left, so a condition on the mark also accepts the list that tick made.
  template <class Condition>
  bool deliver_until(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) {
      deliver();
      if (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }

  void select_queue(int row) { queue_tree(*window_)->setCurrentItem(queue_tree(*window_)->topLevelItem(row)); }

  std::vector<std::string> column(JobColumn index) const {
    std::vector<std::string> texts;
    for (int row = 0; row < job_count(*window_); ++row) texts.push_back(job_text(*window_, row, index).toStdString());
    return texts;
  }

  StatusWindowDialogs dialogs_;
};

TEST_F(StatusWindowTest, QueuesAndTheirJobsNewestFirst) {
  const std::uint32_t host = add_host("printhost", "192.0.2.1");
  char destinations[16];
  std::snprintf(destinations, sizeof destinations, "%08X", add_destination("lp", host));
  const std::uint32_t office = add_queue("Office", destinations);
  const std::uint32_t lab = add_queue("Lab");
  add_job(office, "first.txt", QSA_PROGRESS_SUCCEEDED);
  add_job(lab, "elsewhere.txt");
  add_job(office, "", QSA_PROGRESS_FAILED);
  add_job(office, "third.txt", QSA_PROGRESS_TRANSFORMED);

  TfrmQSAStatus& window = open_window();
  window.show();
  ASSERT_EQ(queue_tree(window)->topLevelItemCount(), 2);
  EXPECT_EQ(queue_tree(window)->topLevelItem(0)->text(0), "Office");
  select_queue(0);
  ASSERT_EQ(column(kNameColumn).size(), 3u);
  EXPECT_EQ(column(kNameColumn)[0], "third.txt");
  EXPECT_NE(column(kNameColumn)[1].find("doc-3.txt"), std::string::npos) << "an unnamed job shows its file path";
  EXPECT_EQ(column(kNameColumn)[2], "first.txt");
  EXPECT_EQ(column(kStatusColumn), (std::vector<std::string>{"Printing", "Failed", "Printed"}));
  EXPECT_EQ(column(kDestinationColumn), (std::vector<std::string>{"", "", "printhost"}))
      << "the host of the queue's first destination";
  EXPECT_FALSE(column(kStartedColumn)[0].empty());
  EXPECT_TRUE(column(kCompletedColumn)[0].empty());
  EXPECT_FALSE(column(kCompletedColumn)[2].empty());
  EXPECT_EQ(header_text(window, kDestinationColumn), "Destination");

  // The newest job of all queues is not in this queue: the status bar stays empty.
  EXPECT_EQ(window.shown_job(), 0u);
  select_queue(1);
  EXPECT_EQ(column(kNameColumn), std::vector<std::string>{"elsewhere.txt"});
}

TEST_F(StatusWindowTest, BroadcastsOnlyMarkTheListAndOneTickRebuildsIt) {
  const std::uint32_t queue = add_queue("Office");
  TfrmQSAStatus& window = open_window();
  window.show();
  window.main_timer().stop();
  select_queue(0);
  deliver();
  window.tick();
  const int before = window.list_rebuilds();
  for (int i = 0; i < 10; ++i) pump_->post(window.messages().ui_message_id(), UI_NOTE_REFRESH, 0);
  deliver();
  EXPECT_TRUE(window.refresh_pending());
  EXPECT_EQ(window.list_rebuilds(), before);
  window.tick();
  window.tick();
  EXPECT_EQ(window.list_rebuilds(), before + 1);

  // A job submitted by the library announces itself: it is listed at the next tick.
  add_job(queue, "new.txt");
  EXPECT_TRUE(deliver_until(
      [&] { return window.refresh_pending() || column(kNameColumn) == std::vector<std::string>{"new.txt"}; }));
  window.tick();
  EXPECT_EQ(column(kNameColumn), std::vector<std::string>{"new.txt"});
}

// A broadcast that names a job changes only that job's row, in its place in the list; jobs
// announced without their ids are learnt from the store's list of ids, gone ones taken out.
TEST_F(StatusWindowTest, BroadcastsUpdateOnlyTheRowsOfTheirJobs) {
  const std::uint32_t queue = add_queue("Office");
  const auto submitted_at = [](std::uint32_t job, std::uint32_t seconds) {
    reg::RegKey key;
    ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
              reg::Status::Ok);
    key.set_dword("SubmitTime", seconds);
  };
  const std::uint32_t early = add_job(queue, "early.txt");
  const std::uint32_t late = add_job(queue, "late.txt");
  submitted_at(early, 1'700'000'100);
  submitted_at(late, 1'700'000'300);
  TfrmQSAStatus& window = open_window();
  window.show();
  select_queue(0);
  deliver();
  window.tick();
  const int rebuilds = window.list_rebuilds();
  const int updates = window.list_updates();

  qsaSetJobStatus(early, 0, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  ASSERT_TRUE(deliver_until([&] {
    return window.refresh_pending() || column(kStatusColumn) == std::vector<std::string>{"Started", "Printed"};
  }));
  window.tick();
  EXPECT_EQ(column(kStatusColumn), (std::vector<std::string>{"Started", "Printed"}));

  // Made without an announcement, then announced by its queue only.
  const std::uint32_t middle = add_job(queue, "middle.txt");
  submitted_at(middle, 1'700'000'200);
  deliver();
  window.tick();
  pump_->post(window.messages().ui_message_id(), UI_NOTE_JOB_ADDED, queue);
  deliver();
  window.tick();
  EXPECT_EQ(column(kNameColumn), (std::vector<std::string>{"late.txt", "middle.txt", "early.txt"}));
  ASSERT_EQ(qsaDeleteJob(early), ResultCode::Success);
  pump_->post(window.messages().ui_message_id(), UI_NOTE_JOB_ADDED, queue);
  deliver();
  window.tick();
  EXPECT_EQ(column(kNameColumn), (std::vector<std::string>{"late.txt", "middle.txt"}));
  EXPECT_EQ(window.list_rebuilds(), rebuilds) << "no tick rebuilt the list";
  EXPECT_GE(window.list_updates(), updates + 3);
  // A full rebuild agrees with the updates.
  window.RefreshJobList();
  EXPECT_EQ(column(kNameColumn), (std::vector<std::string>{"late.txt", "middle.txt"}));
}

// The Name column shows the file's name, its tip the whole path; a click on a header orders the
// list by that column, and rows changed later keep to that order.
TEST_F(StatusWindowTest, NamesShowTheFileAndAHeaderClickSorts) {
  const std::uint32_t queue = add_queue("Office");
  std::uint32_t c = 0;
  std::uint32_t submitted = 1'700'000'000;
  for (const char* name : {"b-summary.pdf", "c-appendix.pdf", "a-cover.pdf"}) {
    const std::uint32_t job = add_job(queue, std::string("/home/alice/reports/quarterly/") + name);
    if (name[0] == 'c') c = job;
    reg::RegKey key;
    ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
              reg::Status::Ok);
    key.set_dword("SubmitTime", submitted++);
  }
  TfrmQSAStatus& window = open_window();
  window.resize(1500, 400);
  window.show();
  select_queue(0);
  QApplication::processEvents();  // laid out
  QTreeView* list = job_list(window);
  ASSERT_EQ(job_count(window), 3);
  EXPECT_EQ(job_tip(window, 0), "/home/alice/reports/quarterly/a-cover.pdf");
  EXPECT_EQ(column(kNameColumn), (std::vector<std::string>{"a-cover.pdf", "c-appendix.pdf", "b-summary.pdf"}))
      << "newest submission first";
  const int spare = list->viewport()->width();
  EXPECT_GT(list->columnWidth(0), 120) << "the names take the spare width of " << spare;

  list->header()->setSortIndicator(0, Qt::AscendingOrder);  // what a click on "Name" does
  EXPECT_EQ(column(kNameColumn), (std::vector<std::string>{"a-cover.pdf", "b-summary.pdf", "c-appendix.pdf"}));
  list->header()->setSortIndicator(1, Qt::DescendingOrder);
  qsaSetJobStatus(c, 0, StatusCategory::Progress, QSA_PROGRESS_FAILED, nullptr);
  ASSERT_TRUE(deliver_until([&] {
    return window.refresh_pending() ||
           column(kStatusColumn) == std::vector<std::string>{"Started", "Started", "Failed"};
  }));
  window.tick();
  EXPECT_EQ(column(kStatusColumn), (std::vector<std::string>{"Started", "Started", "Failed"}));
  window.RefreshJobList();
  EXPECT_EQ(column(kStatusColumn), (std::vector<std::string>{"Started", "Started", "Failed"}));
}

// The status bar shows the job the keyboard moves to, follows a cancel, and empties when its
// job is gone.
TEST_F(StatusWindowTest, TheStatusBarFollowsTheKeyboardACancelAndADeletion) {
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t printed = add_job(queue, "printed.txt", QSA_PROGRESS_SUCCEEDED);
  // Submitted, as a new job waits for the task manager.
  const std::filesystem::path file = root_ / "waiting.txt";
  std::ofstream(file) << "waiting\n";
  const std::set<std::uint32_t> before = job_ids();
  ASSERT_EQ(qsaAddJobEx(file.c_str(), queue, "waiting.txt"), ResultCode::Success);
  std::uint32_t waiting = 0;
  for (std::uint32_t id : job_ids()) {
    if (!before.count(id)) waiting = id;
  }
  TfrmQSAStatus& window = open_window();
  window.show();
  select_queue(0);
  QTreeView* list = job_list(window);
  list->setFocus();
  make_current_job(window, 0);
  EXPECT_EQ(window.shown_job(), job_id(window, 0));
  make_current_job(window, 1);  // as the Down key does
  const std::uint32_t second = job_id(window, 1);
  EXPECT_EQ(window.shown_job(), second);
  EXPECT_FALSE(status_panel(window, 0).isEmpty());

  list->clearSelection();
  if (const auto row = row_of(window, waiting)) make_current_job(window, *row);
  ASSERT_EQ(window.shown_job(), waiting);
  EXPECT_EQ(status_panel(window, 0), "Job Submitted");
  window.action("mniDocCancel")->trigger();
  deliver();
  window.tick();
  EXPECT_EQ(status_panel(window, 0), "Job Cancelled");

  for (std::uint32_t job : {printed, waiting}) ASSERT_EQ(qsaDeleteJob(job), ResultCode::Success);
  pump_->post(window.messages().ui_message_id(), UI_NOTE_REFRESH, 0);
  deliver();
  window.tick();
  EXPECT_EQ(job_count(window), 0);
  EXPECT_EQ(window.shown_job(), 0u);
  EXPECT_TRUE(status_panel(window, 0).isEmpty());
  EXPECT_TRUE(status_panel(window, 1).isEmpty());
}

TEST_F(StatusWindowTest, TheStatusBarFollowsTheNewestJobOnceAndAClickedOne) {
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t older = add_job(queue, "older.txt", QSA_PROGRESS_CANCELLED);
  TfrmQSAStatus& window = open_window();
  window.show();
  select_queue(0);
  EXPECT_EQ(window.shown_job(), 0u) << "selecting a queue empties the status bar";
  pump_->post(window.messages().ui_message_id(), UI_NOTE_REFRESH, 0);
  deliver();
  window.tick();
  EXPECT_EQ(window.shown_job(), older) << "the next rebuild follows the newest job";
  EXPECT_EQ(status_panel(window, 0), "Job Cancelled");
  ASSERT_TRUE(row_of(window, older).has_value());
  EXPECT_TRUE(job_selected(window, *row_of(window, older))) << "the job the status bar speaks of is highlighted";

  const std::uint32_t newer = add_job(queue, "newer.txt");
  qsaSetJobStatus(newer, 0, StatusCategory::Information, msg::kPrintFileOpened, "/spool/x");
  // The library's broadcast of the new job may reach the queue a moment later on a busy machine.
  EXPECT_TRUE(deliver_until([&] { return window.refresh_pending() || row_of(window, newer).has_value(); }));
  window.tick();
  EXPECT_EQ(window.shown_job(), older) << "the follow happens once";
  // A status change of the shown job updates the bar at once.
  qsaSetJobStatus(older, 0, StatusCategory::Diagnostic, 222, "3");
  deliver_until([&] { return status_panel(window, 1) == "Diagnostic: \"Goal 3 failed\""; });
  EXPECT_EQ(status_panel(window, 1), "Diagnostic: \"Goal 3 failed\"");

  // Ids are not given in time order: find the newer job's row.
  const std::optional<int> row = row_of(window, newer);
  ASSERT_TRUE(row.has_value());
  click_job(window, *row);
  EXPECT_EQ(window.shown_job(), newer);
  EXPECT_EQ(status_panel(window, 0), "Job Started");
  EXPECT_EQ(status_panel(window, 1), "Information: \"Print file /spool/x opened\"");

  // The task manager lets the job go: it is still the one selected, and the bar stays with it.
  pump_->post(window.messages().ui_message_id(), UI_NOTE_JOB_RELEASED, newer);
  deliver();
  EXPECT_EQ(window.shown_job(), newer);
  qsaSetJobStatus(newer, 0, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  deliver_until([&] { return status_panel(window, 0) == "Job Printed"; });
  EXPECT_EQ(status_panel(window, 0), "Job Printed");

  // Without a selection the bar is empty, and stays so while jobs change.
  job_list(window)->clearSelection();
  EXPECT_EQ(window.shown_job(), 0u);
  EXPECT_TRUE(status_panel(window, 0).isEmpty());
  add_job(queue, "newest.txt");
  deliver();
  window.tick();
  EXPECT_EQ(selected_job_count(window), 0) << "the user's choice of none is kept";
  EXPECT_TRUE(status_panel(window, 0).isEmpty());
}

TEST_F(StatusWindowTest, ASecondStartsCommandLineShowsTheWindow) {
  add_queue("Office");
  TfrmQSAStatus& window = open_window();
  EXPECT_FALSE(window.isVisible());
  ASSERT_TRUE(pass_cmd_line_to_running_instance(pump_->thread_id(), "a b "));
  EXPECT_EQ(read_cmd_line(), "a b ");
  deliver();
  EXPECT_TRUE(window.isVisible());

  window.hide();
  ASSERT_TRUE(write_cmd_line("kept"));
  ASSERT_TRUE(pass_cmd_line_to_running_instance(pump_->thread_id(), ""));
  EXPECT_EQ(read_cmd_line(), "kept") << "no arguments: nothing is written";
  deliver();
  EXPECT_TRUE(window.isVisible());
}

TEST_F(StatusWindowTest, WithoutQueuesTheFirstRunWizardsOpenOnce) {
  int port_wizards = 0, printer_wizards = 0;
  dialogs_.port_wizard = [&] { return ++port_wizards, false; };
  dialogs_.printer_wizard = [&] { ++printer_wizards; };
  clear_first_run();
  open_window();
  deliver();
  EXPECT_EQ(port_wizards, 1);
  EXPECT_EQ(printer_wizards, 1);
  EXPECT_FALSE(is_first_run());
}

TEST_F(StatusWindowTest, SlpRequestsOpenOnePickerAndALostThreadBlocksNothing) {
  add_queue("Office");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pickers;
  TfrmQSAStatus* window = nullptr;
  dialogs_.slp_picker = [&](std::uint32_t job, std::uint32_t thread) {
    pickers.emplace_back(job, thread);
    // A request that arrives while the picker is open is ignored.
    window->AppMessage(Message{window->messages().slp_message_id(), SLP_NOTE_TM_THREAD, 600});
    window->AppMessage(Message{window->messages().slp_message_id(), SLP_NOTE_PICK_REQUEST, 8});
  };
  window = &open_window();
  const std::uint32_t slp = window->messages().slp_message_id();
  window->AppMessage(Message{slp, SLP_NOTE_TM_THREAD, 500});
  window->AppMessage(Message{slp, SLP_NOTE_PICK_REQUEST, 7});
  deliver();
  ASSERT_EQ(pickers.size(), 1u);
  EXPECT_EQ(pickers[0], std::make_pair(7u, 500u));
  deliver();
  EXPECT_EQ(pickers.size(), 1u);

  // A request whose thread message was lost waits; the next request still gets its picker.
  window->AppMessage(Message{slp, SLP_NOTE_PICK_REQUEST, 9});
  deliver();
  EXPECT_EQ(pickers.size(), 1u);
  window->AppMessage(Message{slp, SLP_NOTE_PICK_REQUEST, 10});
  window->AppMessage(Message{slp, SLP_NOTE_TM_THREAD, 700});
  deliver();
  ASSERT_EQ(pickers.size(), 2u);
  EXPECT_EQ(pickers[1], std::make_pair(10u, 700u));
}

TEST_F(StatusWindowTest, TheWizardLatchHoldsUntilTheWizardCloses) {
  add_queue("Office");
  int opened = 0;
  TfrmQSAStatus* window = nullptr;
  dialogs_.port_wizard = [&] {
    ++opened;
    // Inside the modal wizard: ticks pass and more requests come.
    for (int i = 0; i < 3; ++i) {
      window->tick();
      window->AppMessage(Message{window->messages().vp_wizard_message_id(), 0, 0});
      window->AppMessage(Message{window->messages().ui_message_id(), UI_NOTE_REFRESH, 0});
      window->action("mniPrintersAdd")->trigger();
    }
    return false;
  };
  window = &open_window();
  (void)is_first_run();
  window->AppMessage(Message{window->messages().vp_wizard_message_id(), 0, 0});
  EXPECT_EQ(opened, 1);
  window->AppMessage(Message{window->messages().vp_wizard_message_id(), 0, 0});
  EXPECT_EQ(opened, 2) << "once closed, the next request opens it again";
}

TEST_F(StatusWindowTest, ColumnWidthsAndViewSwitchesAreKeptPerUser) {
  add_queue("Office");
  {
    TfrmQSAStatus& window = open_window();
    job_list(window)->setColumnWidth(2, 77);
    window.action("mniViewToolbar")->trigger();
    window_.reset();
  }
  FormSettings settings("frmQSAStatus");
  ASSERT_TRUE(settings.texts("List Column Widths"));
  EXPECT_EQ(settings.texts("List Column Widths")->at(2), "77");
  settings.set_texts("List Column Widths", {"50", "x", "60"});
  TfrmQSAStatus& window = open_window();
  // The Name column takes whatever width the others leave: its stored width does not count.
  EXPECT_EQ(job_list(window)->columnWidth(1), 120) << "an entry that is not a number is skipped";
  EXPECT_EQ(job_list(window)->columnWidth(2), 60);
  EXPECT_FALSE(window.action("mniViewToolbar")->isChecked());
  EXPECT_FALSE(window.action("mniPopGenVT")->isChecked());
}

TEST_F(StatusWindowTest, MenusCarryTheirCaptionsAndLaterEntriesAreDisabled) {
  add_queue("Office");
  TfrmQSAStatus& window = open_window();
  struct Entry {
    const char* name;
    const char* caption;
    bool enabled;
  };
  for (const Entry& e : {Entry{"mniFileClose", "&Close", true}, Entry{"mniFileImport", "&Import Configuration", true},
                         Entry{"mniPrintersAdd", "&Add or Update Virtual Printer Port", false},
                         Entry{"mniDocProperties", "&Properties...", false}, Entry{"mniPopCancel", "&Cancel ", false},
                         Entry{"mniViewStatusBar", "&Status Bar", true}, Entry{"mniHelpAbout", "&About...", true},
                         Entry{"mniUpdate", "&Update...", false}, Entry{"mniPrintersOptions", "&Options", true},
                         Entry{"mniPopRename", "&Rename", true}}) {
    QAction* action = window.action(e.name);
    ASSERT_NE(action, nullptr) << e.name;
    EXPECT_EQ(action->text(), e.caption);
    EXPECT_EQ(action->isEnabled(), e.enabled) << e.name;
  }
  EXPECT_EQ(window.windowTitle(), "Pellanor Status");
}

TEST_F(StatusWindowTest, TheSplitterKeepsBothSidesAtLeast100PixelsWide) {
  add_queue("Office");
  TfrmQSAStatus& window = open_window();
  window.resize(600, 400);
  window.show();
  auto* splitter = window.findChild<QSplitter*>();
  ASSERT_NE(splitter, nullptr);
  splitter->setSizes({10, 590});
  EXPECT_GE(splitter->sizes()[0], 100);
  splitter->setSizes({590, 10});
  EXPECT_GE(splitter->sizes()[1], 100);
}

TEST_F(StatusWindowTest, WithoutANotificationAreaTheWindowOpensAtOnce) {
  add_queue("Office");
  TfrmQSAStatus& window = open_window();
  TfrmParent tray(window);
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // the offscreen platform has none
  tray.Start();
  EXPECT_TRUE(window.isVisible());
  window.hide();
  tray.menu().actions().front()->trigger();  // "&Open"
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(tray.menu().actions().back()->text(), "E&xit Pellanor");
  // Whose icon it is, and how many of their jobs wait.
  EXPECT_EQ(tray.icon().toolTip(), tray_tip(login_name(), 0));
  EXPECT_EQ(tray_tip("alice", 0), "Pellanor - alice");
  EXPECT_EQ(tray_tip("alice", 1), "Pellanor - alice: 1 job waiting");
  EXPECT_EQ(tray_tip("alice", 3), "Pellanor - alice: 3 jobs waiting");
}

// Job ids are handed out in random steps: the list follows the submission times instead.
TEST_F(StatusWindowTest, JobsAreListedNewestSubmissionFirstWhateverTheirIds) {
  const std::uint32_t queue = add_queue("Office");
  const std::pair<const char*, std::uint32_t> made[] = {
      {"18:53", 1'765'738'380}, {"19:16", 1'765'739'760}, {"17:02", 1'765'731'720}, {"19:16 too", 1'765'739'760}};
  for (const auto& [name, submitted] : made) {
    const std::uint32_t job = add_job(queue, name);
    reg::RegKey key;
    ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
              reg::Status::Ok);
    key.set_dword("SubmitTime", submitted);
  }
  TfrmQSAStatus& window = open_window();
  window.show();
  select_queue(0);
  const std::vector<std::string> shown = column(kNameColumn);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.end()), (std::vector<std::string>{"18:53", "17:02"}));
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.begin() + 2), (std::set<std::string>{"19:16", "19:16 too"}));
}

TEST_F(StatusWindowTest, TheSelectedQueueIsKeptWhenTheWindowIsShownAgain) {
  add_queue("Office");
  const std::uint32_t lab = add_queue("Lab");
  // Jobs of one second are listed by id, which is drawn at random: the later job is a second newer.
  const auto submitted_at = [](std::uint32_t job, std::uint32_t seconds) {
    reg::RegKey key;
    ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
              reg::Status::Ok);
    key.set_dword("SubmitTime", seconds);
  };
  submitted_at(add_job(lab, "lab job"), 1'765'738'380);
  TfrmQSAStatus& window = open_window();
  window.show();
  // Queues are listed by id, and ids are drawn at random: find "Lab" by its name.
  queue_tree(window)->setCurrentItem(queue_tree(window)->findItems("Lab", Qt::MatchExactly).value(0));
  window.close();
  submitted_at(add_job(lab, "while hidden"), 1'765'738'381);
  window.show();
  ASSERT_NE(queue_tree(window)->currentItem(), nullptr);
  EXPECT_TRUE(queue_tree(window)->currentItem()->isSelected());
  EXPECT_EQ(queue_tree(window)->currentItem()->text(0), "Lab");
  EXPECT_EQ(column(kNameColumn), (std::vector<std::string>{"while hidden", "lab job"}))
      << "and its jobs as they are now";
}

// With jobs selected in the list, a right click on the tree still offers the tree's commands.
TEST_F(StatusWindowTest, TheTreesRightClickOffersTheTreesMenu) {
  const std::uint32_t queue = add_queue("Office");
  add_job(queue, "finished", QSA_PROGRESS_SUCCEEDED);
  TfrmQSAStatus& window = open_window();
  window.show();
  select_queue(0);
  select_job(window, 0);
  const QRect node = queue_tree(window)->visualItemRect(queue_tree(window)->topLevelItem(0));
  emit queue_tree(window)->customContextMenuRequested(node.center());
  EXPECT_TRUE(generic_popup(window)->isVisible());
  EXPECT_FALSE(list_popup(window)->isVisible());
  generic_popup(window)->hide();
  emit job_list(window)->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(list_popup(window)->isVisible()) << "over the list the job commands";
  list_popup(window)->hide();
}

// Without a notification area the window must stay reachable: closing it ends the program as
// Exit does, and a window hidden when the area goes away opens again.
TEST_F(StatusWindowTest, WithoutANotificationAreaClosingTheWindowEndsTheProgram) {
  add_queue("Office");
  TfrmQSAStatus& window = open_window();
  TfrmParent tray(window);
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  tray.Start();
  window.hide();
  tray.watch_notification_area();
  EXPECT_TRUE(window.isVisible()) << "a hidden window without an icon opens again";

  QTimer::singleShot(0, &window, [&window] { window.close(); });
  const testing::TestFuse fuse(std::chrono::seconds(5), [] { QApplication::exit(7); });
  EXPECT_EQ(QApplication::exec(), 0) << "the program ended when its window closed";
}

// Printers' and servers' texts are stored as they came; the status bar never interprets them.
TEST_F(StatusWindowTest, TheStatusBarShowsPeerTextLiterallyAndWhole) {
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t host = add_host("laser", "laser.example.net");
  const std::uint32_t job = add_job(queue, "report");
  const std::string hostile = "<img src=\"/usr/share/pixmaps/debian-logo.png\"><font size=7 color=red>PAY NOW</font>";
  qsaSetJobStatus(job, host, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  qsaSetJobStatus(job, host, StatusCategory::Warning, msg::kNegativeAcknowledgement, hostile.c_str());
  TfrmQSAStatus& window = open_window();
  window.show();
  select_queue(0);
  click_job(window, 0);
  EXPECT_EQ(status_panel(window, 0), "Job Printed (Has Warnings)");
  EXPECT_NE(status_panel(window, 1).toStdString().find(hostile), std::string::npos)
      << status_panel(window, 1).toStdString();
  for (int panel : {0, 1}) EXPECT_EQ(status_label(window, panel)->textFormat(), Qt::PlainText) << panel;
  QApplication::processEvents();
  const QLabel* outcome = status_label(window, 0);
  EXPECT_GE(outcome->width(), outcome->fontMetrics().horizontalAdvance(outcome->text())) << "the outcome is not cut";
  EXPECT_LE(window.minimumSizeHint().width(), 640) << "a long status text does not widen the window";
}

TEST_F(StatusWindowTest, DisabledToolButtonsLookDisabledAndTheHelpIsShipped) {
  TfrmQSAStatus& window = open_window();
  for (QToolButton* button : window.findChildren<QToolButton*>()) {
    if (button->icon().isNull()) continue;
    const QImage normal = button->icon().pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = button->icon().pixmap(16, QIcon::Disabled).toImage();
    EXPECT_NE(normal, disabled) << button->toolTip().toStdString();
  }
  TfrmAbout about;
  const QString mail = about.findChild<QLabel*>("Label11")->text();
  EXPECT_NE(mail.indexOf(QString(">") + kSupportMail + "<"), -1) << mail.toStdString();
  EXPECT_EQ(mail.indexOf(">mailto:"), -1) << mail.toStdString();

  // The help lies beside the programs of the build tree, as beside the installed one.
  const std::string help = exe_folder(QCoreApplication::applicationFilePath().toStdString()) + "/help/Pella.html";
  std::ifstream page(help);
  ASSERT_TRUE(page) << help;
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Automatic Fail-Over"), std::string::npos) << "the section the failure notice names";
}

TEST(RepeatGate, ARepeatingErrorIsShownOnceUntilATickSucceeds) {
  RepeatGate gate;
  EXPECT_TRUE(gate.should_show("disk full"));
  EXPECT_FALSE(gate.should_show("disk full"));
  EXPECT_TRUE(gate.should_show("other"));
  gate.succeeded();
  EXPECT_TRUE(gate.should_show("other"));
}

TEST(ExeFolder, LongFoldersAreKeptWhole) {
  const std::string folder = "/opt/" + std::string(300, 'p');
  EXPECT_EQ(exe_folder(folder + "/deskpane"), folder);
  EXPECT_EQ(exe_folder("deskpane"), "");
}

}  // namespace
}  // namespace deskpane
