// The status window and its dialogs on a desktop as users have it: a real X display (Xvfb)
// with a window manager and a notification area, started by on_display.sh. Each case leaves a
// picture of the screen in the build folder: the picker's question above the picker, a drop
// whose drag came in through the empty part of the queue tree, a refused drop, a cancel that
// leaves a printed job as it is with the jobs in time order, the tree's own pop-up menu, the
// status bar through a burst, windows larger than the screen, a narrow restart and options
// that cannot be stored. Run once more on a display without a notification area, the program
// ends when its window is closed; at twice the scale, frames stay on the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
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
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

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
#include "deskpane/job_properties/job_properties.h"
#include "deskpane/options/options_dialog.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/settings/form_settings.h"
#include "deskpane/slp_picker/slp_picker.h"
#include "deskpane/slp_picker/slp_picker_host.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tests/status_window_probe.h"
#include "deskpane/tests/test_fuse.h"
#include "deskpane/tests/window_fixture.h"
#include "deskpane/tray/tray_host.h"
#include "platform/identity/sid.h"
#include "platform/msgbox/msgbox.h"
#include "platform/msgbox/qt_provider.h"
#include "platform/process/spawn.h"
#include "spoolcore/private/job_submission.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/lent_objects.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

  // The file's drag source, shown below the window once the window manager has stacked it.
  static void show_drag_source(FileDragSource& source) {
    source.resize(200, 120);
    source.move(20, 300);
    source.show();
    ASSERT_TRUE(run_until([&source] { return stack_place(stacking_order(), source) >= 0; }));
    settle();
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
  void select_queue_named(const QString& name) {
    queue_tree(*window_)->setCurrentItem(queue_tree(*window_)->findItems(name, Qt::MatchExactly).value(0));
  }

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
  ASSERT_NO_FATAL_FAILURE(show_drag_source(source));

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

// A dragged file that becomes no job (it is empty) is refused: the source is told that nothing
// was taken, not that the file was copied.
TEST_F(DesktopDisplayTest, AFailedDropTellsTheSourceThatNothingWasTaken) {
  add_queue("Office");
  const fs::path file = root_ / "Empty.txt";
  std::ofstream{file};
  TfrmQSAStatus& window = open_window();
  select_queue(0);
  FileDragSource source({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  ASSERT_NO_FATAL_FAILURE(show_drag_source(source));
  QTreeWidget* tree = queue_tree(window);
  const QPoint office = tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(0)).center());
  const QPoint from = source.mapToGlobal(source.rect().center());
  const std::string moves = "xdotool mousemove " + pointer_at(from) + " mousedown 1 sleep 0.3 mousemove " +
                            pointer_at(from + QPoint(30, 0)) + " sleep 0.3 mousemove " + pointer_at(office) +
                            " sleep 0.4 mousemove " + pointer_at(office + QPoint(4, 0)) + " sleep 0.5 mouseup 1";
  bool moved = false;
  std::thread user([&moves, &moved] { moved = std::system(moves.c_str()) == 0; });
  const bool told = run_until([this] { return !boxes_->boxes().empty(); }, 15000);
  user.join();
  ASSERT_TRUE(moved);
  ASSERT_TRUE(told) << "the refusal was not told";
  settle();
  EXPECT_EQ(source.result(), Qt::IgnoreAction) << "the source was told the file was taken";
  EXPECT_TRUE(job_ids().empty());
  EXPECT_TRUE(fs::exists(file));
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

// The job the status bar speaks of, and whether the list highlights it.
struct StatusBarView {
  std::uint32_t shown = 0;
  bool highlighted = false;
  QString outcome;
};
StatusBarView status_bar_view(const TfrmQSAStatus& window) {
  StatusBarView view{window.shown_job(), false, status_panel(window, 0)};
  if (const std::optional<int> row = row_of(window, view.shown)) view.highlighted = job_selected(window, *row);
  return view;
}

// Through a burst of jobs that all print, the status bar speaks of the highlighted job as it
// is now; after another queue is chosen it speaks of nothing until a job is highlighted there.
TEST_F(DesktopDisplayTest, TheStatusBarSpeaksOfTheHighlightedJobThroughABurst) {
  const std::uint32_t office = add_queue("Office");
  const std::uint32_t lab = add_queue("Lab");
  TfrmQSAStatus& window = open_window();
  select_queue_named("Office");
  constexpr int kBurst = 300;
  std::vector<std::uint32_t> jobs;
  for (int i = 0; i < kBurst; ++i) jobs.push_back(add_job(office, "Burst " + std::to_string(i) + ".txt"));
  ASSERT_TRUE(run_until([&window] { return job_count(window) == kBurst && window.shown_job() != 0; }, 30000))
      << job_count(window) << " jobs listed";
  StatusBarView view = status_bar_view(window);
  EXPECT_TRUE(view.highlighted) << "the followed job is the highlighted one";
  EXPECT_FALSE(view.outcome.isEmpty());

  for (std::uint32_t job : jobs) qsaSetJobStatus(job, 0, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  ASSERT_TRUE(run_until(
      [&window] {
        for (int row = 0; row < job_count(window); ++row) {
          if (job_text(window, row, kStatusColumn) != "Printed") return false;
        }
        return true;
      },
      30000))
      << "the list did not show every job Printed";
  settle(1200);  // two more ticks
  view = status_bar_view(window);
  EXPECT_TRUE(view.highlighted);
  EXPECT_EQ(view.outcome, "Job Printed") << "the status bar is stale";
  EXPECT_TRUE(status_panel(window, 1).isEmpty() || !status_panel(window, 1).contains("Scheduled"))
      << status_panel(window, 1).toStdString();
  screenshot("deskpane-status-bar-after-burst.png");

  // Another queue: nothing selected, nothing told; its new job is highlighted and told.
  select_queue_named("Lab");
  settle();
  EXPECT_EQ(selected_job_count(window), 0);
  EXPECT_EQ(window.shown_job(), 0u);
  EXPECT_TRUE(status_panel(window, 0).isEmpty());
  const std::uint32_t arrived = add_job(lab, "Arrived.txt");
  ASSERT_TRUE(run_until([&window, arrived] { return window.shown_job() == arrived; }, 10000));
  view = status_bar_view(window);
  EXPECT_TRUE(view.highlighted) << "the job the status bar speaks of is highlighted";
  EXPECT_FALSE(view.outcome.isEmpty());
  screenshot("deskpane-status-bar-other-queue.png");
}

// The window's frame as the window manager drew it round the client area.
QRect frame_of(const QWidget& window) { return window.geometry().marginsAdded(window.windowHandle()->frameMargins()); }

// A stored place off the screen, or a size larger than it, opens the window with its whole
// frame on the screen: the title bar and its buttons within reach. Dialogs too. Run again at
// QT_SCALE_FACTOR=2 (deskpane.DesktopAtScale2OnDisplay).
TEST_F(DesktopDisplayTest, AWindowLargerThanTheScreenOpensWithItsFrameOnIt) {
  add_queue("Office");
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const std::string scale = qApp->devicePixelRatio() > 1 ? "-scale2" : "";
  const QRect stored[] = {{0, 0, 1600, 1000}, {3000, 2000, 2400, 1400}, {-300, -200, 500, 300}};
  for (const QRect& place : stored) {
    FormSettings settings("frmQSAStatus");
    settings.set_number("Left", place.left());
    settings.set_number("Top", place.top());
    settings.set_number("Width", place.width());
    settings.set_number("Height", place.height());
    make_window();
    window_->show();
    ASSERT_TRUE(run_until([this] { return window_->isVisible() && stack_place(stacking_order(), *window_) >= 0; }));
    settle();
    const QRect frame = frame_of(*window_);
    EXPECT_GT(window_->windowHandle()->frameMargins().top(), 0) << "the window manager framed the window";
    EXPECT_TRUE(screen.contains(frame)) << "stored " << place.x() << "," << place.y() << " " << place.width() << "x"
                                        << place.height() << ": frame " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height() << " on " << screen.width() << "x"
                                        << screen.height();
    if (place.topLeft() == QPoint(0, 0)) screenshot("deskpane-larger-than-the-screen" + scale + ".png");
  }

  // A dialog larger than the screen (the job properties, at a large scale), and one stored
  // above and left of it.
  const std::uint32_t job = add_job(add_queue("Lab"), "report.pdf");
  {
    FormSettings options("frmGenOptions");
    options.set_number("Left", -80);
    options.set_number("Top", -60);
  }
  TfrmJobProps properties(*cache_, job, window_.get());
  properties.setWindowFlag(Qt::Window);
  properties.resize(screen.width() + 200, screen.height() + 200);
  properties.show();
  TfrmGenOptions options(false, {}, window_.get());
  options.show();
  for (QWidget* dialog : {static_cast<QWidget*>(&properties), static_cast<QWidget*>(&options)}) {
    ASSERT_TRUE(run_until([dialog] { return stack_place(stacking_order(), *dialog) >= 0; }));
  }
  settle();
  for (QWidget* dialog : {static_cast<QWidget*>(&properties), static_cast<QWidget*>(&options)}) {
    const QRect frame = frame_of(*dialog);
    EXPECT_TRUE(screen.contains(frame)) << dialog->objectName().toStdString() << ": frame " << frame.x() << ","
                                        << frame.y() << " " << frame.width() << "x" << frame.height();
  }
  screenshot("deskpane-dialogs-on-the-screen" + scale + ".png");
}

// A restart at 900 pixels with the column widths of a wider window: the names stay readable,
// and the widths the user gave the other columns are kept for a wider window.
TEST_F(DesktopDisplayTest, ANarrowRestartLeavesTheNamesReadable) {
  const std::uint32_t queue = add_queue("Office");
  for (const char* name : {"Letter to the board.odt", "Letter to the bank.odt"}) add_job(queue, name);
  FormSettings settings("frmQSAStatus");
  settings.set_number("Left", 20);
  settings.set_number("Top", 40);
  settings.set_number("Width", 900);
  settings.set_number("Height", 400);
  const std::vector<std::string> wide{"420", "140", "190", "190", "190", "260"};
  settings.set_texts("List Column Widths", wide);
  make_window();
  window_->show();
  ASSERT_TRUE(run_until([this] { return window_->isVisible() && stack_place(stacking_order(), *window_) >= 0; }));
  select_queue(0);
  settle();
  QTreeView* list = job_list(*window_);
  EXPECT_GE(list->columnWidth(0), 120) << "Name keeps a useful width";
  int columns = 0;
  for (int column = 0; column < list->header()->count(); ++column) columns += list->columnWidth(column);
  EXPECT_LE(columns, list->viewport()->width()) << "the stored widths are fitted to the list";
  const QString name = job_text(*window_, 0, kNameColumn);
  EXPECT_GE(list->columnWidth(0), list->fontMetrics().horizontalAdvance(name)) << name.toStdString() << " is cut";
  screenshot("deskpane-narrow-restart.png");
  window_.reset();  // stores the layout
  const std::vector<std::string> stored = settings.texts("List Column Widths").value_or(std::vector<std::string>{});
  ASSERT_EQ(stored.size(), wide.size());
  EXPECT_EQ(std::vector<std::string>(stored.begin() + 1, stored.end()),
            std::vector<std::string>(wide.begin() + 1, wide.end()))
      << "the widths the user chose stay for a wider window";
}

// Files that not even root may change while it lives (as chattr +i makes them).
class ImmutableFiles {
 public:
  explicit ImmutableFiles(std::vector<fs::path> files) : files_(std::move(files)) {
    for (const fs::path& file : files_) ok_ = set_immutable(file, true) && ok_;
  }
  ~ImmutableFiles() {
    for (const fs::path& file : files_) (void)set_immutable(file, false);
  }
  ImmutableFiles(const ImmutableFiles&) = delete;
  ImmutableFiles& operator=(const ImmutableFiles&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  static bool set_immutable(const fs::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::vector<fs::path> files_;
  bool ok_ = true;
};

// Options -> OK with a settings store that cannot be written: a box says so and where, and the
// dialog stays open with the options as they are stored (those the automatic deletion uses).
TEST_F(DesktopDisplayTest, OptionsThatCannotBeStoredSaySoAndShowWhatIsStored) {
  add_queue("Office");
  ASSERT_FALSE(write_auto_delete_settings({.days = 3, .on_print = false, .on_count = false, .keep = 10}));
  TfrmQSAStatus& window = open_window();
  const fs::path hive = root_ / "users" / (platform::identity::sid_of_uid(::geteuid()) + ".hive");
  // Not its shared-memory index: SQLite maps that file, and a mapped page it may not write
  // ends the process.
  const ImmutableFiles frozen({hive, hive.string() + "-wal"});
  if (!frozen.ok()) GTEST_SKIP() << "this file system cannot make the store read-only";
  msgbox::set_provider(std::make_shared<msgbox::QtProvider>());

  int step = 0;
  QString told;
  bool open_after = false, auto_delete_after = true;
  int days_after = -1;
  QTimer driver;
  driver.setInterval(50);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || stack_place(stacking_order(), *modal) < 0) return;
    auto* options = dynamic_cast<TfrmGenOptions*>(modal);
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (step == 0 && options) {
      step = 1;
      options->days()->setValue(6);
      options->auto_delete()->click();
      // Pressed once this call has returned: the box's own loop runs this timer again.
      QMetaObject::invokeMethod(options->findChild<QPushButton*>("btnOK"), &QPushButton::click, Qt::QueuedConnection);
    } else if (step == 1 && box) {
      step = 2;
      told = box->text();
      screenshot("deskpane-options-store-read-only.png");
      QMetaObject::invokeMethod(box->buttons().front(), &QAbstractButton::click, Qt::QueuedConnection);
    } else if (step == 2 && options) {
      step = 3;
      open_after = options->isVisible();
      days_after = options->days()->value();
      auto_delete_after = options->auto_delete()->isChecked();
      screenshot("deskpane-options-as-stored.png");
      QMetaObject::invokeMethod(options, &QDialog::reject, Qt::QueuedConnection);
    }
  });
  driver.start();
  const testing::TestFuse fuse(std::chrono::seconds(30), [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  window.action("mniPrintersOptions")->trigger();
  driver.stop();
  msgbox::set_provider(boxes_);
  ASSERT_EQ(step, 3) << "the box did not open, or the dialog closed with it";
  EXPECT_TRUE(told.startsWith("The options could not be saved: the settings store " +
                              QString::fromStdString(hive.string()) + " cannot be written: "))
      << told.toStdString();
  EXPECT_TRUE(open_after);
  EXPECT_EQ(days_after, 3) << "the dialog shows the stored days";
  EXPECT_FALSE(auto_delete_after) << "and the stored switch";
  EXPECT_EQ(read_auto_delete_settings().days, 3);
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
