// The job actions end to end: the status window (offscreen) over a real library, the real
// jobwarden started by the library, and the tests' LPD peer on loopback as the printer.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "deskpane/instance/message_pump.h"
#include "deskpane/job_actions/job_commands.h"
#include "deskpane/slp_picker/slp_picker.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tests/status_window_probe.h"
#include "jobwarden/tests/lpd/lpd_peer.h"
#include "platform/msgbox/msgbox.h"
#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"
#include "testing/state_root.h"

namespace deskpane {
namespace {

using probe::queue_tree;
namespace fs = std::filesystem;
namespace reg = platform::registry;
namespace msgbox = platform::msgbox;
using jobwarden::testing::LpdPeer;
using jobwarden::testing::PeerScript;
using namespace std::chrono_literals;

constexpr std::uint32_t kQueue = 100;

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

reg::RegKey product_key(reg::RootKey root, const std::string& below) {
  reg::RegKey key;
  const std::string path = std::string("Software\\Corvane\\Pellanor") + (below.empty() ? "" : "\\" + below);
  EXPECT_EQ(reg::create_key(root, path, key), reg::Status::Ok);
  return key;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpWith({}); }

  void SetUpWith(PeerScript script, StatusWindowDialogs dialogs = {}) {
    peer_.emplace(script);
    root_.emplace("deskpane-e2e");
    install_ = root_->path() / "install";
    fs::create_directories(install_ / "Spool");
    fs::copy_file(JOBWARDEN_PROGRAM, install_ / "jobwarden");
    product_key(reg::RootKey::LocalMachine, "").set_string("TargetDir", install_.string());
    product_key(reg::RootKey::LocalMachine, "Protocols\\00000001").set_dword("Port", 515);
    reg::RegKey host = product_key(reg::RootKey::CurrentUser, "Hosts\\0000000B");
    host.set_string("Name", "loopback printer");
    host.set_string("Address", "127.0.0.1");
    host.set_dword("Timeout", 5);  // seconds: a silent peer is given up soon
    reg::RegKey destination = product_key(reg::RootKey::CurrentUser, "Destinations\\00000001");
    destination.set_dword("Host", 11);
    destination.set_dword("Protocol", 1);
    destination.set_dword("Port", peer_->port());
    destination.set_string("NameValuePairs", "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
    reg::RegKey queue = product_key(reg::RootKey::CurrentUser, "Queues\\00000064");
    queue.set_string("Name", "Office");
    queue.set_string("Destinations", "00000001");
    queue.set_dword("CopyCount", 1);
    if (dynamic_queue_) {
      queue.set_dword("DestinationType", QSA_DEST_DYNAMIC);
      queue.set_dword("IsDynamic", 1);
    }
    ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
    boxes_ = std::make_shared<msgbox::RecordingProvider>();
    msgbox::set_provider(boxes_);
    std::error_code ec;
    pump_ = MessagePump::create(ec);
    ASSERT_TRUE(pump_) << ec.message();
    cache_ = std::make_unique<TcvnObjectMgr>();
    window_ = std::make_unique<TfrmQSAStatus>(*cache_, *pump_, std::vector<std::string>{}, std::move(dialogs));
    window_->show();
    queue_tree(*window_)->setCurrentItem(queue_tree(*window_)->topLevelItem(0));
  }

  void TearDown() override {
    window_.reset();
    cache_.reset();
    pump_.reset();
    msgbox::set_provider(nullptr);
    peer_.reset();  // a hanging transfer ends with the peer
    eventually([] {
      std::uint32_t pid = 0;
      return qsaIsTMRunning(&pid) != 1;
    });
    qsaDeInitialize();
    root_.reset();
  }

  // Files dropped on the job list, as the desktop drops them.
  void drop(const std::vector<fs::path>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    data.setUrls(urls);
    QWidget* list = probe::job_list(*window_)->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &dropped);
  }

  fs::path file(const std::string& name, const std::string& text = "%!PS\nshowpage\n") {
    const fs::path path = root_->path() / name;
    std::ofstream(path) << text;
    return path;
  }

  static std::vector<std::uint32_t> job_ids() {
    std::vector<std::uint32_t> ids;
    for (const auto& job : TcvnObjectMgr().JobObjects) ids.push_back(job->Id);
    return ids;
  }

  static std::uint32_t state(std::uint32_t job) {
    const TcvnObjectMgr cache;
    const TcvnJob* found = cache.FindJob(job);
    return found ? found->CompletionStatus & QSA_JOB_STATE_MASK : 0xFFFF;
  }

  // Selects the job's row after the list has been rebuilt.
  void select_job(std::uint32_t job) {
    window_->RefreshJobList();
    probe::job_list(*window_)->clearSelection();
    if (const auto row = probe::row_of(*window_, job)) probe::select_job(*window_, *row);
    ASSERT_EQ(probe::selected_job_count(*window_), 1);
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_->boxes()) texts.push_back(box.text);
    return texts;
  }

  bool dynamic_queue_ = false;
  std::optional<LpdPeer> peer_;
  std::optional<platform::testing::ScopedStateRoot> root_;
  fs::path install_;
  std::shared_ptr<msgbox::RecordingProvider> boxes_;
  std::unique_ptr<MessagePump> pump_;
  std::unique_ptr<TcvnObjectMgr> cache_;
  std::unique_ptr<TfrmQSAStatus> window_;
};

TEST_F(EndToEndTest, ADropOfThreeFilesPrintsTwoAndAPrintedJobIsReprinted) {
  fs::create_directory(root_->path() / "folder");
  drop({file("one.ps"), root_->path() / "folder", file("two.ps")});
  EXPECT_EQ(box_texts(), std::vector<std::string>{"\"" + (root_->path() / "folder").string() +
                                                  "\" is a folder and was not printed."});
  const std::vector<std::uint32_t> jobs = job_ids();
  ASSERT_EQ(jobs.size(), 2u);
  ASSERT_TRUE(eventually([&] { return state(jobs[0]) == QSA_JOB_PRINTED && state(jobs[1]) == QSA_JOB_PRINTED; }));
  ASSERT_TRUE(eventually([&] { return peer_->jobs().size() == 2; }));

  select_job(jobs[0]);
  window_->action("mniDocReprint")->trigger();
  EXPECT_TRUE(boxes_->boxes().size() == 1);  // no refusal
  ASSERT_TRUE(eventually([&] { return peer_->jobs().size() == 3; }));
  EXPECT_TRUE(eventually([&] { return state(jobs[0]) == QSA_JOB_PRINTED; }));

  // A printed job is deleted; nothing is refused.
  select_job(jobs[1]);
  window_->action("mniDocDelete")->trigger();
  EXPECT_EQ(job_ids(), std::vector<std::uint32_t>{jobs[0]});
  EXPECT_EQ(boxes_->boxes().size(), 1u);
}

TEST_F(EndToEndTest, AJobThatFailedIsRetriedOnceItsQueueCanPrint) {
  // A queue without destinations: its job fails.
  std::uint32_t annex = 0;
  ASSERT_EQ(qsaGetNewIdent(ObjectKind::Queue, &annex), ResultCode::Success);
  QueueRecord record{annex, "Annex", 1, 0, 0, 0, 0, 1, "", "", ""};
  ASSERT_EQ(qsaModQueue(annex, &record, ModOperation::Add), ResultCode::Success);
  cache_->Reload();
  window_->FillQueueTree();
  QTreeWidget* tree = queue_tree(*window_);
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    if (tree->topLevelItem(i)->text(0) == "Annex") tree->setCurrentItem(tree->topLevelItem(i));
  }
  ASSERT_TRUE(tree->currentItem() && tree->currentItem()->text(0) == "Annex");
  drop({file("retry.ps")});
  const std::vector<std::uint32_t> jobs = job_ids();
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(eventually([&] { return state(jobs[0]) == QSA_JOB_FAILED; }));
  EXPECT_TRUE(peer_->jobs().empty());

  record.Destinations = "00000001";
  ASSERT_EQ(qsaModQueue(annex, &record, ModOperation::Modify), ResultCode::Success);
  select_job(jobs[0]);
  window_->action("mniPopReprint")->trigger();
  EXPECT_TRUE(boxes_->boxes().empty());
  ASSERT_TRUE(eventually([&] { return state(jobs[0]) == QSA_JOB_PRINTED; }));
  EXPECT_EQ(peer_->jobs().size(), 1u);
}

class EndToEndSilentPeerTest : public EndToEndTest {
 protected:
  // The peer never answers the data file: the job stays Printing until it is cancelled.
  void SetUp() override { SetUpWith(PeerScript{.silent_step = 5}); }
};

TEST_F(EndToEndSilentPeerTest, AJobIsCancelledWhilePrintingAndOnlyThenDeleted) {
  drop({file("long.ps", std::string(64 * 1024, 'x'))});
  const std::vector<std::uint32_t> jobs = job_ids();
  ASSERT_EQ(jobs.size(), 1u);
  // The transfer has begun and hangs: the job is not finished.
  // The job's entries are stored a moment after the task manager has acted on them: the
  // connection may come before the job leaves Submitted.
  ASSERT_TRUE(eventually([&] { return peer_->connections() >= 1 && state(jobs[0]) != QSA_JOB_SUBMITTED; }));
  const std::uint32_t printing = state(jobs[0]);
  EXPECT_TRUE(printing == QSA_JOB_STARTED || printing == QSA_JOB_QUEUED || printing == QSA_JOB_PRINTING) << printing;
  select_job(jobs[0]);
  window_->action("mniDocDelete")->trigger();
  EXPECT_EQ(box_texts(), std::vector<std::string>{std::string(kDeleteRefusedText)});
  select_job(jobs[0]);
  window_->action("mniPopCancel")->trigger();
  ASSERT_TRUE(eventually([&] { return state(jobs[0]) == QSA_JOB_CANCELLED; }));
  select_job(jobs[0]);
  window_->action("mniDocDelete")->trigger();
  EXPECT_TRUE(job_ids().empty());
  EXPECT_EQ(boxes_->boxes().size(), 1u);
}

class EndToEndPickerTest : public EndToEndTest {
 protected:
  // The queue takes its printer from the SLP client service, which found two; the user picks
  // the first one the picker lists.
  void SetUp() override {
    dynamic_queue_ = true;
    StatusWindowDialogs dialogs;
    dialogs.slp_picker = [this](std::uint32_t job, std::uint32_t thread) {
      TfrmSlpPicker picker(job, thread);
      if (!picker.load_job()) return;
      offered_ = picker.destinations()->count();
      ++requests_;
      if (!pick_) return;  // the picker goes without an answer: it sends the cancel
      picker.destinations()->setCurrentRow(0);
      picker.OkClick();
    };
    SetUpWith({}, std::move(dialogs));
    reg::RegKey slp;
    ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, "System\\CurrentControlSet\\Services\\SLP", slp),
              reg::Status::Ok);
    slp.set_string("PrintDestinations", "127.0.0.1:lp;printer2.example:pcl");
    slp.set_string("PrintDestinationsAttrs", "");
  }

  bool pick_ = true;
  int offered_ = 0;
  int requests_ = 0;
};

TEST_F(EndToEndPickerTest, TheTaskManagerWaitsForThePickAndPrintsWhereTheUserChose) {
  drop({file("picked.ps")});
  const std::vector<std::uint32_t> jobs = job_ids();
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(eventually([&] { return state(jobs[0]) == QSA_JOB_PRINTED; }));
  EXPECT_EQ(requests_, 1);
  EXPECT_EQ(offered_, 2);
  EXPECT_EQ(peer_->jobs().size(), 1u);
}

TEST_F(EndToEndPickerTest, APickerClosedWithoutAnAnswerCancelsTheJob) {
  pick_ = false;
  drop({file("unpicked.ps")});
  const std::vector<std::uint32_t> jobs = job_ids();
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(eventually([&] { return state(jobs[0]) == QSA_JOB_CANCELLED; }));
  EXPECT_EQ(requests_, 1);
  // The task manager has nothing left to wait for and ends.
  EXPECT_TRUE(eventually([] {
    std::uint32_t pid = 0;
    return qsaIsTMRunning(&pid) != 1;
  }));
  EXPECT_TRUE(peer_->jobs().empty());
}

// A server that reads slowly, so that a job is still on its way when the task manager is killed.
class EndToEndSlowPeerTest : public EndToEndTest {
 protected:
  void SetUp() override { SetUpWith(PeerScript{.read_rate = 8000}); }
};

// The task manager is killed while jobs are pending, after the last submission: the window
// finds jobs waiting and none running, starts it, and every job is printed without a new
// submission.
TEST_F(EndToEndSlowPeerTest, JobsLeftByAKilledTaskManagerArePrintedWithoutANewSubmission) {
  window_->task_manager_watch().set_pause(std::chrono::milliseconds(1000));
  const std::string text = "%!PS\n" + std::string(8000, 'x') + "\nshowpage\n";
  drop({file("one.ps", text), file("two.ps", text), file("three.ps", text)});
  const std::vector<std::uint32_t> jobs = job_ids();
  ASSERT_EQ(jobs.size(), 3u);
  std::uint32_t pid = 0;
  ASSERT_TRUE(eventually([&] { return peer_->connections() >= 1 && qsaIsTMRunning(&pid) == 1; }));
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(eventually([&] { return qsaIsTMRunning(&pid) != 1; }));
  ASSERT_NE(state(jobs[2]), QSA_JOB_PRINTED);  // left pending by the kill
  EXPECT_TRUE(eventually(
      [&] {
        for (std::uint32_t job : jobs)
          if (state(job) != QSA_JOB_PRINTED) return false;
        return true;
      },
      60s));
}

}  // namespace
}  // namespace deskpane
