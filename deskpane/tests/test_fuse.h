#pragma once
// A fuse that ends a test's wait should what the test waits for never come. It belongs to the
// test and goes out with it, so it never fires in a later test: a stray QApplication::exit
// there would end that test's dialogs, and leave every later dialog's loop ending at once
// until the next main loop runs.

#include <chrono>
#include <functional>

#include <QTimer>

namespace deskpane::testing {

class TestFuse {
 public:
  TestFuse(std::chrono::milliseconds after, std::function<void()> burn) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, std::move(burn));
    timer_.start(after);
  }

 private:
  QTimer timer_;
};

}  // namespace deskpane::testing
