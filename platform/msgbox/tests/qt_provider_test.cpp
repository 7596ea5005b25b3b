// The Qt provider on Qt's offscreen platform: the box shows the text as plain text, with the
// caption, icon and buttons asked for, is wide enough for its caption, and the button pressed
// is the answer.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include "platform/msgbox/qt_provider.h"

namespace platform::msgbox {
namespace {

struct Seen {
  QString title, text;
  int width = 0;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Presses `button` on the box as soon as it runs, and notes what it showed.
Answer show_and_press(const Box& box, QMessageBox::StandardButton button, Seen& seen) {
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = {dialog->windowTitle(), dialog->text(), dialog->width(),
            dialog->textFormat(),  dialog->icon(), dialog->standardButtons()};
    dialog->button(button)->click();
  });
  return QtProvider().show(box);
}

TEST(QtProvider, ShowsPlainTextAndAnswersWithThePressedButton) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "qt_provider_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  Seen seen;
  EXPECT_EQ(show_and_press({"Pellanor Notification", "<b>not bold</b>", Icon::Question, Buttons::YesNo},
                           QMessageBox::No, seen),
            Answer::No);
  EXPECT_EQ(seen.title, "Pellanor Notification");
  EXPECT_EQ(seen.text, "<b>not bold</b>");
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);

  EXPECT_EQ(show_and_press({"", "text", Icon::Error, Buttons::RetryCancel}, QMessageBox::Retry, seen), Answer::Retry);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(show_and_press({"", "text", Icon::None, Buttons::Ok}, QMessageBox::Ok, seen), Answer::Ok);

  // A short text still gets a box wide enough for its caption beside the title bar's buttons.
  EXPECT_EQ(show_and_press({"Pellanor Notification", "hi", Icon::None, Buttons::Ok}, QMessageBox::Ok, seen),
            Answer::Ok);
  QFont bold = application.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  EXPECT_GE(seen.width, metrics.horizontalAdvance("Pellanor Notification") + 4 * metrics.height());
}

}  // namespace
}  // namespace platform::msgbox
