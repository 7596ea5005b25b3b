// A termination signal inside Qt's event loop ends the program even while a modal window that
// refuses to close (as the SLP picker does while its answer cannot be given) waits, or a window
// asks a question as it closes, and one that comes while a box of the start waits, before the
// main loop runs, is kept for it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "deskpane/app/termination_watch.h"
#include "deskpane/tests/test_fuse.h"

namespace deskpane {
namespace {

class StubbornDialog : public QDialog {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Closes only when a question it asks is answered Yes, as the SLP picker does.
class AskingDialog : public QDialog {
 public:
  int asked = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++asked;
    QMessageBox question(QMessageBox::Warning, "Pellanor", "Proceed?", QMessageBox::Yes | QMessageBox::No);
    if (question.exec() == QMessageBox::Yes) {
      event->accept();
    } else {
      event->ignore();
    }
  }
};

TEST(TerminationWatchTest, ASignalEndsTheLoopWhileAWindowRefusesToClose) {
  std::error_code ec;
  auto watch = TerminationWatch::create(end_on_request, ec);
  ASSERT_TRUE(watch) << ec.message();

  std::optional<int> result;
  QTimer::singleShot(0, [&result] {
    StubbornDialog dialog;
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    result = dialog.exec();
  });
  // Should the signal not end the loop, the test ends it itself and fails.
  bool fuse_burnt = false;
  const testing::TestFuse fuse(std::chrono::seconds(10), [&fuse_burnt] {
    fuse_burnt = true;
    QApplication::exit(1);
  });

  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(fuse_burnt);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, QDialog::Rejected);
}

// At logout nobody answers: a question that a closing window asks must not hold the end.
TEST(TerminationWatchTest, ASignalEndsTheProgramWithoutWaitingForAClosingWindowsQuestion) {
  std::error_code ec;
  auto watch = TerminationWatch::create(end_on_request, ec);
  ASSERT_TRUE(watch) << ec.message();

  AskingDialog dialog;
  dialog.show();
  QTimer::singleShot(50, [] { ::raise(SIGTERM); });
  bool fuse_burnt = false;
  const testing::TestFuse fuse(std::chrono::seconds(10), [&fuse_burnt] {
    fuse_burnt = true;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(QMessageBox::Yes);
  });

  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(fuse_burnt) << "the end waited for the question";
  EXPECT_EQ(dialog.asked, 1);
}

TEST(TerminationWatchTest, ASignalBeforeTheMainLoopEndsTheBoxAndIsKept) {
  std::error_code ec;
  auto watch = TerminationWatch::create(end_on_request, ec);
  ASSERT_TRUE(watch) << ec.message();
  EXPECT_FALSE(watch->requested());

  StubbornDialog dialog;
  QTimer::singleShot(50, [] { ::raise(SIGTERM); });
  const testing::TestFuse fuse(std::chrono::seconds(10), [&dialog] { dialog.done(42); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(watch->requested());

  // Qt's loops ended for good; a main loop that starts and ends lets the next test use them.
  QTimer::singleShot(0, [] { QApplication::exit(0); });
  QApplication::exec();
}

}  // namespace
}  // namespace deskpane
