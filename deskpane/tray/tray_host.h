#pragma once
// TfrmParent: the program's icon in the notification area, tip "Pellanor", with its menu
// "&Open" / "E&xit Pellanor". A click or double click opens the status window (some desktops
// send tray icons single clicks only). Where the desktop has no notification area, the status
// window opens at once instead.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace deskpane {

class TfrmQSAStatus;

class TfrmParent : public QObject {
 public:
  explicit TfrmParent(TfrmQSAStatus& status_window);

  // Puts the icon into the notification area, or opens the status window when there is none.
  void Start();
  QMenu& menu() { return mnuTray_; }
  QSystemTrayIcon& icon() { return mdTray_; }

  void mdTrayDefaultFunction();
  void mniTrayOpenClick();
  void mniTrayExitClick();

 private:
  void Activated(QSystemTrayIcon::ActivationReason reason);

  TfrmQSAStatus& status_window_;
  QMenu mnuTray_;
  QSystemTrayIcon mdTray_;
};

}  // namespace deskpane
