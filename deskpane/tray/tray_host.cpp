#include "deskpane/tray/tray_host.h"

#include <QApplication>

#include "deskpane/status_window/state_images.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {

TfrmParent::TfrmParent(TfrmQSAStatus& status_window) : status_window_(status_window) {
  setObjectName("frmParent");
  QAction* open = mnuTray_.addAction("&Open");
  open->setObjectName("mniTrayOpen");
  mnuTray_.setDefaultAction(open);
  mnuTray_.addSeparator();
  QAction* exit = mnuTray_.addAction("E&xit Pellanor");
  exit->setObjectName("mniTrayExit");
  connect(open, &QAction::triggered, this, [this] { mniTrayOpenClick(); });
  connect(exit, &QAction::triggered, this, [this] { mniTrayExitClick(); });
  mdTray_.setIcon(program_icon());
  mdTray_.setToolTip("Pellanor");
  mdTray_.setContextMenu(&mnuTray_);
  connect(&mdTray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
}

void TfrmParent::Start() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    mdTray_.show();
  } else {
    status_window_.ShowInFront();
  }
}

void TfrmParent::Activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) mdTrayDefaultFunction();
}

void TfrmParent::mdTrayDefaultFunction() {
  status_window_.ShowInFront();
  QApplication::setActiveWindow(&status_window_);
}

void TfrmParent::mniTrayOpenClick() { status_window_.show(); }

void TfrmParent::mniTrayExitClick() { QApplication::quit(); }

}  // namespace deskpane
