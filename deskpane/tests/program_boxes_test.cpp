// The library's own error boxes as the program's Qt boxes, and on stderr once the program
// has taken its provider back.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "deskpane/app/program_boxes.h"
#include "deskpane/tests/library_fixture.h"

namespace deskpane {
namespace {

struct SeenBox {
  std::string caption;
  std::string text;
};

class ProgramBoxesTest : public testing::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The task manager's program is missing, so the library refuses its start with a box.
    testing::reg::RegKey machine;
    ASSERT_EQ(testing::reg::create_key(testing::reg::RootKey::LocalMachine, testing::kProduct, machine),
              testing::reg::Status::Ok);
    machine.set_string("TargetDir", (root_ / "nowhere").string());
    // Answers the first modal box that appears, noting what it said.
    connect_watch();
  }

  void connect_watch() {
    watch_.setInterval(10);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen_ = SeenBox{box->windowTitle().toStdString(), box->text().toStdString()};
      box->accept();
    });
    watch_.start();
  }

  QTimer watch_;
  std::optional<SeenBox> seen_;
};

TEST_F(ProgramBoxesTest, TheLibrarysBoxIsTheProgramsOwnUntilItTakesItsProviderBack) {
  {
    const ProgramBoxes boxes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
    const std::string written = ::testing::internal::GetCapturedStderr();  // Qt may note its own things
    EXPECT_EQ(written.find("SPOOLCORE::"), std::string::npos) << written;
    ASSERT_TRUE(seen_) << "no Qt box appeared";
    EXPECT_EQ(seen_->caption, "Spoolcore()");
    EXPECT_TRUE(seen_->text.starts_with("SPOOLCORE::CreateProcess Error: ")) << seen_->text;
  }
  seen_.reset();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(qsaStartupTMHKLM(), ResultCode::Success);
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(line.starts_with("ERROR: Spoolcore(): SPOOLCORE::CreateProcess Error: ")) << line;
  QApplication::processEvents();
  EXPECT_FALSE(seen_) << "a Qt box appeared after the provider was taken back";
}

}  // namespace
}  // namespace deskpane
