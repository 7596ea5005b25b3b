/*
 * Keeps the program's notification-area icon and its status window in step. The constructor builds
 * the icon's two-item menu, sets the icon and its tip, wires clicks, filters the status window's
 * events and prepares a one-second timer. Start shows the icon, or the window where there is no
 * notification area, and then starts that timer. Each tick refreshes the tip and shows again
 * whichever of icon or window the desktop can reach. The event filter turns closing the window
 * into quitting when no notification area exists.
 */
#include "deskpane/tray/tray_host.h"

#include <QApplication>
#include <QEvent>

#include "deskpane/icons/state_images.h"
#include "deskpane/status_window/status_window.h"
#include "platform/identity/credentials.h"
#include "platform/identity/names.h"

namespace deskpane {
namespace {

constexpr int kAreaWatchMilliseconds = 1000;

}  // namespace

TfrmParent::TfrmParent(TfrmQSAStatus& status_window) : status_window_(status_window) {
  setObjectName("frmParent");
  QAction* open = mnuTray_.addAction("&Open");
  open->setObjectName("mniTrayOpen");
  // Open is the menu's default action, the one a menu marks as the main choice.
  mnuTray_.setDefaultAction(open);
  mnuTray_.addSeparator();
  QAction* exit = mnuTray_.addAction("E&xit Pellanor");
  exit->setObjectName("mniTrayExit");
  connect(open, &QAction::triggered, this, [this] { mniTrayOpenClick(); });
  connect(exit, &QAction::triggered, this, [this] { mniTrayExitClick(); });
  mdTray_.setIcon(program_icon());
  mdTray_.setToolTip(tray_tip(login_name(), status_window_.waiting_jobs()));
  mdTray_.setContextMenu(&mnuTray_);
  connect(&mdTray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
  // The filter watches the window's Close events so it can quit when no icon can bring the window
  // back.
  status_window_.installEventFilter(this);
  area_watch_.setInterval(kAreaWatchMilliseconds);
  connect(&area_watch_, &QTimer::timeout, this, [this] { watch_notification_area(); });
}

void TfrmParent::Start() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    mdTray_.show();
  } else {
    status_window_.show_in_front();
  }
  area_watch_.start();
}

std::string login_name() {
  const uid_t uid = platform::identity::effective_uid();
  // Falls back to the numeric id when no name is found, so the tip would read "... - 1000".
  return platform::identity::user_name(uid).value_or(std::to_string(uid));
}

QString tray_tip(const std::string& user, std::size_t waiting) {
  QString tip = "Pellanor - " + QString::fromStdString(user);
  // Worked: waiting 0 adds nothing, 1 gives ": 1 job waiting", 3 gives ": 3 jobs waiting".
  if (waiting == 1) tip += ": 1 job waiting";
  if (waiting > 1) tip += ": " + QString::number(waiting) + " jobs waiting";
  return tip;
}

void TfrmParent::watch_notification_area() {
  const QString tip = tray_tip(login_name(), status_window_.waiting_jobs());
  // The tip is set only when it changed, so a tick with nothing new leaves it alone.
  if (mdTray_.toolTip() != tip) mdTray_.setToolTip(tip);
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!mdTray_.isVisible()) mdTray_.show();
  } else if (!status_window_.isVisible()) {
    status_window_.show_in_front();
  }
}

// Closing the window hides it behind the icon; without a notification area it ends the
// program as Exit does.
bool TfrmParent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &status_window_ && event->type() == QEvent::Close && !QSystemTrayIcon::isSystemTrayAvailable()) {
    mniTrayExitClick();
  }
  // Always false: the close still goes ahead as usual, and quitting is only added to it.
  return false;
}

void TfrmParent::activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) mdTrayDefaultFunction();
}

void TfrmParent::mdTrayDefaultFunction() {
  status_window_.show_in_front();
  // Also makes the window active so that typed keys go to it.
  QApplication::setActiveWindow(&status_window_);
}

// Unlike a click on the icon, Open from the menu only shows the window.
void TfrmParent::mniTrayOpenClick() { status_window_.show(); }

void TfrmParent::mniTrayExitClick() { QApplication::quit(); }

}  // namespace deskpane
