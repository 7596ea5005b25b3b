#include "platform/msgbox/qt_provider.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QString>

#include <algorithm>

namespace platform::msgbox {
namespace {

QMessageBox::Icon qt_icon(Icon icon) {
  switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons qt_buttons(Buttons buttons) {
  switch (buttons) {
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

Answer answer_of(int button, Buttons buttons) {
  switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Cancel: return Answer::Cancel;
    default:  // closed by the window manager: the box's way out
      return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  }
}

// The window a box is about: the modal dialog that waits for the user, else the window the
// user works in. A box owned by it opens above it (also above a window kept on top) instead of
// somewhere beneath, where the owner would look frozen.
QWidget* owner_window() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// A box sizes itself by its text; a short text left the caption to a title bar so narrow that
// the window manager cut it ("Pell... tion"). The box is made wide enough for its caption
// beside the title bar's icon and buttons, within the screen.
class CaptionedBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // sizes the box to its text
    QFont title = font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    // Room for the window manager's icon and its three buttons, each about a line high.
    const int wanted = metrics.horizontalAdvance(windowTitle()) + 6 * metrics.height();
    const int room = screen() ? screen()->availableGeometry().width() * 9 / 10 : wanted;
    const int width_needed = std::min(wanted, room);
    if (width() >= width_needed) return;
    int height_needed = height();
    if (layout() && layout()->hasHeightForWidth()) height_needed = layout()->totalHeightForWidth(width_needed);
    setFixedSize(width_needed, height_needed);
  }
};

}  // namespace

Answer QtProvider::show(const Box& box) {
  QWidget* owner = owner_window();
  CaptionedBox dialog(qt_icon(box.icon), QString::fromStdString(box.caption), QString::fromStdString(box.text),
                      qt_buttons(box.buttons), owner);
  if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setTextFormat(Qt::PlainText);
  return answer_of(dialog.exec(), box.buttons);
}

}  // namespace platform::msgbox
