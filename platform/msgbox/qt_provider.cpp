#include "platform/msgbox/qt_provider.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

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

}  // namespace

Answer QtProvider::show(const Box& box) {
  QWidget* owner = owner_window();
  QMessageBox dialog(qt_icon(box.icon), QString::fromStdString(box.caption), QString::fromStdString(box.text),
                     qt_buttons(box.buttons), owner);
  if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setTextFormat(Qt::PlainText);
  return answer_of(dialog.exec(), box.buttons);
}

}  // namespace platform::msgbox
