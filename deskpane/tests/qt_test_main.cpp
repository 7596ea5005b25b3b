// GoogleTest with a QApplication: on the offscreen platform for the windows' logic, on the real
// display for the test that runs under Xvfb.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
#ifndef DESKPANE_ON_DISPLAY
  qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
