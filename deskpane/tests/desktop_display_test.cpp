// The status window and its dialogs on a desktop as users have it: a real X display (Xvfb)
// with a window manager and a notification area, started by on_display.sh. Each case leaves a
// picture of the screen in the build folder: the picker's question above the picker, a drop
// whose drag came in through the empty part of the queue tree, a cancel that leaves a printed
// job as it is with the jobs in time order, and the tree's own pop-up menu. Run once more on a
// display without a notification area, the program ends when its window is closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/status_messages.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/settings/form_settings.h"
#include "deskpane/slp_picker/slp_picker.h"
#include "deskpane/slp_picker/slp_picker_host.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tests/status_window_probe.h"
#include "deskpane/tests/test_fuse.h"
#include "deskpane/tests/window_fixture.h"
#include "deskpane/tray/tray_host.h"
#include "platform/msgbox/msgbox.h"
#include "platform/msgbox/qt_provider.h"
#include "platform/process/spawn.h"
#include "spoolcore/private/job_submission.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/lent_objects.h"

extern char** environ;

namespace deskpane {
namespace {

using namespace probe;
namespace fs = std::filesystem;
namespace keys = spoolcore::store_keys;
namespace msg = pellanor::common::msg;
namespace msgbox = platform::msgbox;
namespace reg = platform::registry;

// What a command prints, as one text.
std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[512];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, got);
    ::pclose(pipe);
  }
  return text;
}

// The managed windows from the bottom to the top, as the window manager stacks them.
// The program with this test's environment (its display, state root and settings).
std::optional<platform::process::Child> start_deskpane(std::error_code& ec) {
  platform::process::SpawnOptions options;
  options.argv = {DESKPANE_PROGRAM};
  for (char** entry = environ; *entry; ++entry) options.environment.emplace_back(*entry);
  return platform::process::spawn(options, ec);
}

std::vector<unsigned long> stacking_order() {
  std::string text = output_of("xprop -root _NET_CLIENT_LIST_STACKING");
  std::vector<unsigned long> windows;
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
    windows.push_back(std::stoul(text.substr(at), nullptr, 16));
  }
  return windows;
}

std::ptrdiff_t stack_place(const std::vector<unsigned long>& order, const QWidget& window) {
  const auto found = std::find(order.begin(), order.end(), static_cast<unsigned long>(window.winId()));
  return found == order.end() ? -1 : found - order.begin();
}

// A file manager's part in a drag: a press on it starts dragging the files, offering a copy or
// a move, a move by default (a file manager deletes its file after a move).
class FileDragSource : public QLabel {
 public:
  explicit FileDragSource(QList<QUrl> files) : QLabel("Drag me"), files_(std::move(files)) {
    setWindowTitle("Files");
    setAlignment(Qt::AlignCenter);
  }
  Qt::DropAction result() const { return result_; }

 protected:
  void mousePressEvent(QMouseEvent* /*event*/) override {
    auto* drag = new QDrag(this);  // the source owns it
    auto* data = new QMimeData;    // and the drag its data
    data->setUrls(files_);
    drag->setMimeData(data);
    result_ = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  }

 private:
  QList<QUrl> files_;
  Qt::DropAction result_ = Qt::IgnoreAction;
};

class DesktopDisplayTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(QGuiApplication::platformName(), "offscreen");
  }

  template <class Done>
  static bool run_until(Done done, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  static void settle(int milliseconds = 700) {
    run_until([] { return false; }, milliseconds);
  }

  static void screenshot(const std::string& name) {
    settle();
    grab_screen(name);
  }

  static void grab_screen(const std::string& name) {
    const fs::path path = fs::path(SCREENSHOT_FOLDER) / name;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(path.string()), "PNG"));
    std::printf("screenshot: %s\n", path.string().c_str());
  }

  // Shown where the window manager put it, at a known place and size.
  TfrmQSAStatus& open_window() {
    make_window();
    window_->show();
    window_->move(300, 40);
    window_->resize(700, 420);
    EXPECT_TRUE(run_until([this] { return window_->isVisible() && stack_place(stacking_order(), *window_) >= 0; }));
    settle();
    return *window_;
  }

  void select_queue(int row) { queue_tree(*window_)->setCurrentItem(queue_tree(*window_)->topLevelItem(row)); }

  // The job list's row of `caption`; -1, which has no texts, when none shows it.
  int row(const QString& caption) const { return row_of(*window_, caption).value_or(-1); }

  // Runs `look` on the first box the program opens, with the stacking order at the moment the
  // window manager shows it, then presses its first button unless `look` closed it.
  template <class Look>
  static void when_box_opens(Look look, QTimer& watcher) {
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&watcher, look] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible() || stack_place(stacking_order(), *box) < 0) return;
      watcher.stop();
      const std::vector<unsigned long> order = stacking_order();
      look(*box, order);
      if (box->isVisible() && !box->buttons().isEmpty()) box->buttons().front()->click();
    });
    watcher.start();
  }

  static std::string pointer_at(QPoint global) { return std::to_string(global.x()) + " " + std::to_string(global.y()); }
};

// The picker stays on top of other windows; its Cancel question must open above it, where a
// mouse user can answer it.
TEST_F(DesktopDisplayTest, ThePickersCancelQuestionOpensAboveThePicker) {
  const std::uint32_t job = add_job(add_queue("Nearby", "", "", 1), "Site plan.pdf");
  reg::RegKey key;
  ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
            reg::Status::Ok);
  key.set_string(keys::kDynaDest, "laser.example.net:raw;color.example.net:pcl");
  open_window();  // another window of the program, as on the desktop
  msgbox::set_provider(std::make_shared<msgbox::QtProvider>());
  {
    TfrmSlpPicker picker(job, 0);
    ASSERT_TRUE(picker.load_job());
    picker.setWindowModality(Qt::ApplicationModal);
    picker.move(360, 120);
    picker.show();
    ASSERT_TRUE(run_until([&picker] { return stack_place(stacking_order(), picker) >= 0; }));
    settle();

    // Looked at while the question is open: the box lives only as long as its question.
    bool asked = false;
    std::ptrdiff_t question_place = -1, picker_place = -1, topmost = -1;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!question || !question->isVisible() || stack_place(stacking_order(), *question) < 0) return;
      watcher.stop();
      asked = true;
      settle();
      const std::vector<unsigned long> order = stacking_order();
      question_place = stack_place(order, *question);
      picker_place = stack_place(order, picker);
      topmost = static_cast<std::ptrdiff_t>(order.size()) - 1;
      screenshot("deskpane-picker-question.png");
      question->button(QMessageBox::No)->click();
    });
    watcher.start();
    const testing::TestFuse fuse(std::chrono::seconds(15), [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    EXPECT_FALSE(picker.CancelClick()) << "answered No: the picker stays";
    ASSERT_TRUE(asked) << "the question did not open";
    EXPECT_TRUE(picker.isVisible());
    ASSERT_GE(picker_place, 0);
    EXPECT_EQ(question_place, topmost) << "the question is the topmost window";
    EXPECT_GT(question_place, picker_place) << "above the picker";
    msgbox::set_provider(boxes_);  // the unanswered picker's cancel at its end goes nowhere visible
  }
}

// While the picker waits for a choice, a click on the icon opens the status window: the user
// may look at the jobs before choosing. The picker stays open, above the window.
TEST_F(DesktopDisplayTest, TheIconOpensTheStatusWindowWhileThePickerWaits) {
  const std::uint32_t queue = add_queue("Nearby", "", "", 1);
  add_job(queue, "Floor plan.pdf", QSA_PROGRESS_SUCCEEDED);
  const std::uint32_t job = add_job(queue, "Site plan.pdf");
  reg::RegKey key;
  ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::All, key),
            reg::Status::Ok);
  key.set_string(keys::kDynaDest, "laser.example.net:raw;color.example.net:pcl");
  SlpPickerHost pickers;
  StatusWindowDialogs dialogs;
  dialogs.slp_picker = [&pickers](std::uint32_t job_id, std::uint32_t thread) { pickers.open(job_id, thread); };
  TfrmQSAStatus& window = make_window({}, std::move(dialogs));
  TfrmParent tray(window);
  ASSERT_TRUE(run_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) << "no notification area";
  tray.Start();
  ASSERT_TRUE(run_until([&tray] { return !tray.icon().geometry().isEmpty(); })) << "the icon was not embedded";
  ASSERT_FALSE(window.isVisible());

  // The task manager's request, as the library broadcasts it; the answer comes back here.
  const std::uint32_t slp = window.messages().slp_message_id();
  window.AppMessage({slp, SLP_NOTE_TM_THREAD, static_cast<std::uint64_t>(pump_->thread_id())});
  window.AppMessage({slp, SLP_NOTE_PICK_REQUEST, job});
  const testing::TestFuse fuse(std::chrono::seconds(30), [&pickers] {
    if (TfrmSlpPicker* picker = pickers.picker()) picker->OkClick();
    if (auto* modal = QApplication::activeModalWidget()) modal->close();
  });
  ASSERT_TRUE(run_until([&pickers] {
    return pickers.picker() && pickers.picker()->isVisible() && stack_place(stacking_order(), *pickers.picker()) >= 0;
  })) << "the picker did not open";
  settle();

  const QPoint icon = tray.icon().geometry().center();
  ASSERT_EQ(std::system(("xdotool mousemove " + pointer_at(icon) + " click 1").c_str()), 0);
  ASSERT_TRUE(run_until([&window] { return window.isVisible() && stack_place(stacking_order(), window) >= 0; }))
      << "the click on the icon did not open the window";
  window.move(40, 40);
  settle();
  ASSERT_NE(pickers.picker(), nullptr) << "the picker waits for its answer";
  const std::vector<unsigned long> order = stacking_order();
  EXPECT_GT(stack_place(order, *pickers.picker()), stack_place(order, window)) << "the picker stays above";
  screenshot("deskpane-picker-beside-the-status-window.png");

  // The window is the user's to use meanwhile: the queue's jobs are listed.
  select_queue(0);
  EXPECT_EQ(job_count(window), 2);
  pickers.picker()->destinations()->setCurrentRow(1);
  pickers.picker()->OkClick();
  EXPECT_EQ(pickers.picker(), nullptr);
}

// The program that shows the picker is killed while the task manager waits for the user's
// choice (a session that ends without asking), and starts again: the task manager, still
// running, has the new program ask. A program told to end (SIGTERM, as at logout) while its
// picker waits ends at once, and the job is cancelled.
TEST_F(DesktopDisplayTest, APickerOpensInTheProgramStartedAgainBesideARunningTaskManager) {
  const fs::path install = root_ / "install";
  fs::copy_file(JOBWARDEN_PROGRAM, install / "jobwarden", fs::copy_options::overwrite_existing);
  const std::uint32_t queue = add_queue("Nearby", "", "", 1);
  user_key("Queues\\" + keys::object_key_name(queue)).set_dword("DestinationType", QSA_DEST_DYNAMIC);
  reg::RegKey slp;
  ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, "System\\CurrentControlSet\\Services\\SLP", slp),
            reg::Status::Ok);
  slp.set_string("PrintDestinations", "laser.example.net:raw;color.example.net:pcl");
  slp.set_string("PrintDestinationsAttrs", "");
  reg::RegKey product;
  ASSERT_EQ(reg::create_key(reg::RootKey::CurrentUser, testing::kProduct, product), reg::Status::Ok);
  product.set_dword("FirstRun", 0);

  std::vector<platform::process::Child> programs;
  const auto start_program = [&programs] {
    std::error_code ec;
    auto program = start_deskpane(ec);
    ASSERT_TRUE(program) << ec.message();
    programs.push_back(std::move(*program));
  };
  const auto picker_window = [] {
    std::string window =
        output_of("xdotool search --onlyvisible --name '^Nearby SLP Print Destinations$' 2>/dev/null | head -n1");
    return window.substr(0, window.find('\n'));
  };
  const auto task_manager = [] {
    std::uint32_t pid = 0;
    return qsaIsTMRunning(&pid) == 1 ? std::optional<pid_t>(static_cast<pid_t>(pid)) : std::nullopt;
  };
  struct EndTaskManager {  // whatever the outcome, no task manager of this test outlives it
    std::function<std::optional<pid_t>()> find;
    ~EndTaskManager() {
      if (const auto pid = find()) ::kill(*pid, SIGTERM);
    }
  } end_task_manager{task_manager};

  start_program();
  const fs::path document = root_ / "Site plan.ps";
  std::ofstream(document) << "%!PS\nshowpage\n";
  char reason[512] = {};
  ASSERT_EQ(qsaAddJobCopies(document.c_str(), queue, "Site plan.ps", 1, reason, sizeof reason), ResultCode::Success)
      << reason;
  ASSERT_TRUE(run_until([&] { return !picker_window().empty(); }, 60000)) << "the first program shows no picker";
  const std::optional<pid_t> first_task_manager = task_manager();
  ASSERT_TRUE(first_task_manager);

  // Killed unanswered; the task manager goes on waiting for a choice.
  std::error_code ec;
  ASSERT_FALSE(programs[0].kill(SIGKILL));
  ASSERT_TRUE(programs[0].wait(ec));
  start_program();
  ASSERT_TRUE(run_until([&] { return !picker_window().empty(); }, 30000))
      << "the program started again shows no picker";
  EXPECT_EQ(task_manager(), first_task_manager) << "the same task manager asked";
  screenshot("deskpane-picker-after-the-program-restarted.png");
  const std::set<std::uint32_t> jobs = job_ids();
  ASSERT_EQ(jobs.size(), 1u);
  const std::uint32_t job = *jobs.begin();
  const auto state = [job] {
    const auto* stored = static_cast<const spoolcore::RegJob*>(qsaFindObject(ObjectKind::Job, job));
    return stored ? stored->values().completion_status & QSA_JOB_STATE_MASK : 0u;
  };

  // Told to end while the picker waits: it ends without asking, and the job is cancelled.
  ASSERT_FALSE(programs[1].kill(SIGTERM));
  std::optional<platform::process::ExitStatus> ended;
  run_until([&] { return (ended = programs[1].try_wait(ec)).has_value(); }, 20000);
  if (!ended) (void)programs[1].kill(SIGKILL);  // the assertion below says why
  ASSERT_TRUE(ended) << "the program waits for an answer nobody gives";
  EXPECT_EQ(ended->code, 0);
  EXPECT_TRUE(run_until([&] { return state() == QSA_JOB_CANCELLED; }, 20000));
}

// A drag that comes into the tree through its empty part below the last queue, then moves onto a
// queue, drops there, as a copy.
TEST_F(DesktopDisplayTest, ADragEnteringThroughTheEmptyTreeDropsOnTheQueue) {
  const std::uint32_t office = add_queue("Office");
  add_queue("Lab");
  const fs::path file = root_ / "Minutes.txt";
  std::ofstream(file) << "minutes\n";
  TfrmQSAStatus& window = open_window();
  FileDragSource source({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  source.resize(200, 120);
  source.move(20, 300);
  source.show();
  ASSERT_TRUE(run_until([&source] { return stack_place(stacking_order(), source) >= 0; }));
  settle();

  QTreeWidget* tree = queue_tree(window);
  QWidget* viewport = tree->viewport();
  const QPoint empty_local(20, viewport->height() - 15);
  ASSERT_EQ(tree->itemAt(empty_local), nullptr) << "the point is below the last queue";
  const QPoint empty = viewport->mapToGlobal(empty_local);
  QTreeWidgetItem* office_item = tree->findItems("Office", Qt::MatchExactly).value(0);
  ASSERT_NE(office_item, nullptr);
  const QPoint office_node = viewport->mapToGlobal(tree->visualItemRect(office_item).center());
  const QPoint from = source.mapToGlobal(source.rect().center());
  const std::string moves = "xdotool mousemove " + pointer_at(from) + " mousedown 1 sleep 0.3 mousemove " +
                            pointer_at(from + QPoint(30, 0)) + " sleep 0.3 mousemove " + pointer_at(empty) +
                            " sleep 0.4 mousemove " + pointer_at(empty + QPoint(3, -3)) + " sleep 0.4 mousemove " +
                            pointer_at(office_node) + " sleep 0.4 mousemove " + pointer_at(office_node + QPoint(4, 0)) +
                            " sleep 0.5 mouseup 1";
  bool moved = false;
  std::thread user([&moves, &moved] { moved = std::system(moves.c_str()) == 0; });
  const bool submitted = run_until([] { return !job_ids().empty(); }, 15000);
  user.join();
  ASSERT_TRUE(moved);
  EXPECT_TRUE(submitted) << "the drop was refused";
  EXPECT_EQ(source.result(), Qt::CopyAction) << "taken as a copy, though a move was offered first";
  EXPECT_TRUE(fs::exists(file));
  TcvnObjectMgr fresh;
  ASSERT_EQ(fresh.JobObjects.size(), 1u);
  EXPECT_EQ(fresh.JobObjects.front()->QueueID, office);
  EXPECT_EQ(fresh.JobObjects.front()->Name, file.string());
  EXPECT_EQ(tree->currentItem()->text(0), "Office");
  ASSERT_TRUE(run_until([&window] { return job_count(window) == 1; }));
  screenshot("deskpane-drop-through-empty-tree.png");
}

// Cancel on a printed job leaves it Printed with its completion time and destination; the job
// list is in submission order; the outcome and a long status text stay readable.
TEST_F(DesktopDisplayTest, CancelLeavesAPrintedJobAsItIsAndJobsAreInTimeOrder) {
  const std::uint32_t host = add_host("laserjet.example.net", "192.0.2.7");
  const std::uint32_t queue = add_queue("Office", keys::object_key_name(add_destination("raw at laserjet", host)));
  const std::pair<const char*, std::uint32_t> made[] = {
      {"Agenda 19-16.txt", 1'765'739'760}, {"Invoice 18-53.pdf", 1'765'738'380}, {"Draft 19-02.odt", 1'765'738'920}};
  std::vector<std::uint32_t> jobs;
  for (const auto& [name, submitted] : made) {
    jobs.push_back(add_job(queue, name));
    reg::RegKey key;
    ASSERT_EQ(
        reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, jobs.back()), reg::Access::All, key),
        reg::Status::Ok);
    key.set_dword("SubmitTime", submitted);
  }
  qsaSetJobStatus(jobs[0], host, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  qsaSetJobStatus(jobs[0], host, StatusCategory::Warning, msg::kNegativeAcknowledgement,
                  "queue 'lp' is disabled on laserjet.example.net; the job was accepted by its fallback queue "
                  "'lp-backup', which prints on the second floor next to the kitchen");
  qsaSetJobStatus(jobs[2], host, StatusCategory::Progress, QSA_PROGRESS_TRANSFORMED, nullptr);

  TfrmQSAStatus& window = open_window();
  window.move(16, 40);
  window.resize(990, 420);  // every column in the picture
  select_queue(0);
  std::vector<QString> order;
  for (int i = 0; i < job_count(window); ++i) order.push_back(job_text(window, i, kNameColumn));
  EXPECT_EQ(order, (std::vector<QString>{"Agenda 19-16.txt", "Draft 19-02.odt", "Invoice 18-53.pdf"}));

  for (const char* name : {"Agenda 19-16.txt", "Draft 19-02.odt"}) select_job(window, row(name));
  const QString completed = job_text(window, row("Agenda 19-16.txt"), kCompletedColumn);
  ASSERT_FALSE(completed.isEmpty());
  window.action("mniDocCancel")->trigger();
  window.tick();
  EXPECT_EQ(job_text(window, row("Agenda 19-16.txt"), kStatusColumn), "Printed");
  EXPECT_EQ(job_text(window, row("Agenda 19-16.txt"), kCompletedColumn), completed);
  EXPECT_EQ(job_text(window, row("Agenda 19-16.txt"), kDestinationColumn), "laserjet.example.net");
  EXPECT_EQ(job_text(window, row("Draft 19-02.odt"), kStatusColumn), "Cancelled");

  click_job(window, row("Agenda 19-16.txt"));
  EXPECT_EQ(status_panel(window, 0), "Job Printed (Has Warnings)");
  settle();
  const QLabel* outcome = status_label(window, 0);
  EXPECT_GE(outcome->width(), outcome->fontMetrics().horizontalAdvance(outcome->text()));
  EXPECT_FALSE(status_label(window, 1)->toolTip().isEmpty()) << "the cut status text has its whole text as a tip";
  screenshot("deskpane-cancel-printed-job.png");
}

// With jobs selected, a right click on the tree opens the tree's menu, not the job commands.
TEST_F(DesktopDisplayTest, ARightClickOnTheTreeOpensTheTreesMenu) {
  const std::uint32_t queue = add_queue("Office");
  add_queue("Lab");
  add_job(queue, "Printed report.pdf", QSA_PROGRESS_SUCCEEDED);
  TfrmQSAStatus& window = open_window();
  QTreeWidget* tree = queue_tree(window);
  QTreeWidgetItem* office = tree->findItems("Office", Qt::MatchExactly).value(0);
  ASSERT_NE(office, nullptr);
  tree->setCurrentItem(office);
  select_job(window, 0);
  const QPoint node = tree->viewport()->mapToGlobal(tree->visualItemRect(office).center());
  ASSERT_EQ(std::system(("xdotool mousemove " + pointer_at(node) + " click 3").c_str()), 0);
  ASSERT_TRUE(run_until([&window] { return generic_popup(window)->isVisible(); })) << "the tree's menu did not open";
  EXPECT_FALSE(list_popup(window)->isVisible());
  EXPECT_TRUE(job_selected(window, 0)) << "though the job is still selected";
  screenshot("deskpane-tree-popup.png");
  generic_popup(window)->hide();
}

// A drop that makes no job (the spool folder is gone) says why in a box above the window.
TEST_F(DesktopDisplayTest, AFailedDropSaysWhyAboveTheWindow) {
  add_queue("Office");
  const fs::path file = root_ / "Minutes.txt";
  std::ofstream(file) << "minutes\n";
  const fs::path spool = root_ / "install" / "Spool";
  fs::remove_all(spool);
  std::ofstream(spool) << "not a folder\n";
  TfrmQSAStatus& window = open_window();
  select_queue(0);
  msgbox::set_provider(std::make_shared<msgbox::QtProvider>());
  QString text;
  std::ptrdiff_t box_place = -1, window_place = -1;
  QTimer watcher;
  when_box_opens(
      [&](QMessageBox& box, const std::vector<unsigned long>& order) {
        text = box.text();
        box_place = stack_place(order, box);
        window_place = stack_place(order, window);
        screenshot("deskpane-failed-drop.png");
      },
      watcher);
  EXPECT_FALSE(window.drop_files({file.string()})) << "the drag source is told that nothing was taken";
  msgbox::set_provider(boxes_);
  EXPECT_TRUE(text.startsWith("\"" + QString::fromStdString(file.string()) + "\" was not printed: "))
      << text.toStdString();
  EXPECT_GT(box_place, window_place) << "the box is above the window";
  EXPECT_TRUE(job_ids().empty());
}

// Long paths: the Name column shows the file names, takes the spare width and has the whole
// path as its tip; a click on the "Name" header sorts by it.
TEST_F(DesktopDisplayTest, NamesCanBeToldApartAndSortedByAClick) {
  const std::uint32_t queue = add_queue("Office with a long name for a narrow tree of queues");
  for (const char* name : {"budget-2027.ods", "agenda.odt", "minutes-board.pdf", "cover-letter.pdf"})
    add_job(queue, std::string("/home/alice/Documents/Projects/Quarterly reports/") + name);
  TfrmQSAStatus& window = open_window();
  window.move(16, 40);
  window.resize(990, 420);
  select_queue(0);
  settle();
  QTreeView* list = job_list(window);
  QHeaderView* header = list->header();
  int columns = 0;
  for (int column = 0; column < header->count(); ++column) columns += list->columnWidth(column);
  EXPECT_GE(columns, list->viewport()->width()) << "the names take the spare width";
  const QPoint name_header =
      header->mapToGlobal(QPoint(header->sectionViewportPosition(kNameColumn) + 20, header->height() / 2));
  ASSERT_EQ(std::system(("xdotool mousemove " + pointer_at(name_header) + " click 1").c_str()), 0);
  ASSERT_TRUE(run_until([header] { return header->sortIndicatorSection() == 0; })) << "the click missed the header";
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder) << "names sort from A";
  std::vector<QString> names;
  for (int i = 0; i < job_count(window); ++i) names.push_back(job_text(window, i, kNameColumn));
  EXPECT_EQ(names, (std::vector<QString>{"agenda.odt", "budget-2027.ods", "cover-letter.pdf", "minutes-board.pdf"}));
  EXPECT_EQ(job_tip(window, 0), "/home/alice/Documents/Projects/Quarterly reports/agenda.odt");
  EXPECT_FALSE(queue_tree(window)->topLevelItem(0)->toolTip(0).isEmpty()) << "a long queue name has a tip";
  const QPoint first = list->viewport()->mapToGlobal(
      (list->visualRect(job_cell(window, 0, kNameColumn)) | list->visualRect(job_cell(window, 0, kDestinationColumn)))
          .center());
  ASSERT_EQ(std::system(("xdotool mousemove " + pointer_at(first - QPoint(60, 0)) + " sleep 0.2 mousemove " +
                         pointer_at(first - QPoint(58, 0)))
                            .c_str()),
            0);
  run_until([] { return false; }, 1500);  // the tip appears
  screenshot("deskpane-names-sorted.png");
}

// The keyboard reaches the jobs: Down moves the status bar along, Shift+F10 opens the pop-up
// menu and Return the job's properties.
TEST_F(DesktopDisplayTest, TheKeyboardReachesTheJobs) {
  const std::uint32_t queue = add_queue("Office");
  add_job(queue, "printed.pdf", QSA_PROGRESS_SUCCEEDED);
  add_job(queue, "failed.pdf", QSA_PROGRESS_FAILED);
  TfrmQSAStatus& window = open_window();
  select_queue(0);
  QTreeView* list = job_list(window);
  const std::string id = std::to_string(window.winId());
  ASSERT_EQ(std::system(("xdotool windowactivate --sync " + id).c_str()), 0);
  list->setFocus();
  ASSERT_TRUE(run_until([list] { return list->hasFocus(); }));
  ASSERT_EQ(std::system("xdotool key --clearmodifiers Home"), 0);
  ASSERT_TRUE(run_until([&window] { return window.shown_job() != 0; })) << "Home selected no job";
  const std::uint32_t first = window.shown_job();
  ASSERT_EQ(std::system("xdotool key --clearmodifiers Down"), 0);
  ASSERT_TRUE(run_until([&window, first] { return window.shown_job() != first && window.shown_job() != 0; }));
  EXPECT_FALSE(status_panel(window, 0).isEmpty());

  ASSERT_EQ(std::system("xdotool key --clearmodifiers shift+F10"), 0);
  ASSERT_TRUE(run_until([&window] { return list_popup(window)->isVisible(); })) << "Shift+F10 opened no menu";
  screenshot("deskpane-keyboard-menu.png");
  ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
  ASSERT_TRUE(run_until([&window] { return !list_popup(window)->isVisible(); }));

  ASSERT_EQ(std::system("xdotool key --clearmodifiers Return"), 0);
  QWidget* properties = nullptr;
  ASSERT_TRUE(run_until([&properties] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "frmJobProps" && widget->isVisible()) properties = widget;
    }
    return properties != nullptr;
  })) << "Return opened no properties";
  screenshot("deskpane-keyboard-properties.png");
  properties->close();
}

// A stored place far off the screen and a size larger than it open the window whole on it.
TEST_F(DesktopDisplayTest, AStoredPlaceOffTheScreenOpensOnIt) {
  add_queue("Office");
  FormSettings settings("frmQSAStatus");
  settings.set_number("Left", 3000);
  settings.set_number("Top", 2000);
  settings.set_number("Width", 2400);
  settings.set_number("Height", 1400);
  make_window();
  window_->show();
  ASSERT_TRUE(run_until([this] { return window_->isVisible() && stack_place(stacking_order(), *window_) >= 0; }));
  settle();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window_->geometry()))
      << "window " << window_->geometry().x() << "," << window_->geometry().y() << " " << window_->width() << "x"
      << window_->height();
  screenshot("deskpane-stored-place-off-screen.png");
}

// Deleting a queue says how many jobs go with it.
TEST_F(DesktopDisplayTest, DeletingAQueueSaysHowManyJobsGoWithIt) {
  const std::uint32_t queue = add_queue("Office");
  add_job(queue, "printed.pdf", QSA_PROGRESS_SUCCEEDED);
  add_job(queue, "failed.pdf", QSA_PROGRESS_FAILED);
  TfrmQSAStatus& window = open_window();
  select_queue(0);
  msgbox::set_provider(std::make_shared<msgbox::QtProvider>());
  QString text;
  QTimer watcher;
  when_box_opens(
      [&](QMessageBox& box, const std::vector<unsigned long>&) {
        text = box.text();
        screenshot("deskpane-delete-queue-question.png");
        if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) cancel->click();
      },
      watcher);
  window.action("mniPrinterDelete")->trigger();
  msgbox::set_provider(boxes_);
  EXPECT_TRUE(text.contains("Its 2 print jobs are deleted with it")) << text.toStdString();
  EXPECT_EQ(job_ids().size(), 2u) << "Cancel keeps the queue and its jobs";
}

// A desktop without a notification area (on_display.sh with ON_DISPLAY_TRAY=no): the program
// opens its window at once, and closing it through the window manager ends the program, which
// would otherwise live on with no way to reach it.
TEST_F(DesktopDisplayTest, WithoutANotificationAreaClosingTheWindowEndsTheProgram) {
  const char* tray = std::getenv("ON_DISPLAY_TRAY");
  if (!tray || std::string(tray) != "no") GTEST_SKIP() << "runs on a display without a notification area";
  add_queue("Office");
  reg::RegKey product;
  ASSERT_EQ(reg::create_key(reg::RootKey::CurrentUser, testing::kProduct, product), reg::Status::Ok);
  product.set_dword("FirstRun", 0);  // the set-up is done: no wizard over the window

  std::error_code ec;
  auto program = start_deskpane(ec);
  ASSERT_TRUE(program) << ec.message();
  std::string window;
  ASSERT_TRUE(run_until(
      [&window] {
        window = output_of("xdotool search --onlyvisible --name '^Pellanor Status$' 2>/dev/null | head -n1");
        return !window.empty();
      },
      60000))
      << "the window did not open";  // a ceiling: a loaded machine under the sanitizers is slow
  window.erase(window.find_last_not_of("\n") + 1);
  screenshot("deskpane-without-notification-area.png");

  // Alt+F4: the window manager asks the window to close, as its close box does.
  ASSERT_EQ(std::system(("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4").c_str()), 0);
  std::optional<platform::process::ExitStatus> ended;
  run_until([&] { return (ended = program->try_wait(ec)).has_value(); }, 40000);
  if (!ended) (void)program->kill(SIGKILL);  // the assertion below says why
  ASSERT_TRUE(ended) << "the program lives on without a window";
  EXPECT_EQ(ended->code, 0);
}

}  // namespace
}  // namespace deskpane
