#pragma once
// TfrmParent: the program's icon in the notification area, with its menu
// "&Open" / "E&xit Pellanor". A click or double click opens the status window (some desktops
// send tray icons single clicks only). Where the desktop has no notification area, the status
// window opens at once instead, and closing it ends the program: a hidden window without an
// icon could never be reached again. When the notification area goes away while the window is
// hidden, the window opens; when one appears, the icon goes there. Its tip says whose icon it
// is (two users may share a display) and how many of their jobs wait.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstddef>
#include <string>

namespace deskpane {

class TfrmQSAStatus;

// The login name of the program's user.
std::string login_name();
// "Pellanor - alice", then ": 3 jobs waiting" when jobs wait.
QString tray_tip(const std::string& user, std::size_t waiting);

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
  // Follows the notification area coming and going (the timer calls it every second).
  void watch_notification_area();

 protected:
  [[nodiscard]] bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void activated(QSystemTrayIcon::ActivationReason reason);

  TfrmQSAStatus& status_window_;
  QMenu mnuTray_;
  QSystemTrayIcon mdTray_;
  QTimer area_watch_;
};

}  // namespace deskpane
