/*
 * Chooses the process's message-box provider when a DesktopBoxes is built. With a visible display
 * it makes a QApplication and installs the Qt provider; otherwise it installs the stderr provider.
 * The destructor clears the provider again.
 */
#include "notify/desktop/desktop_boxes.h"

#include <cstdlib>
#include <string_view>

#include <QApplication>

#include "platform/msgbox/msgbox.h"
#include "platform/msgbox/qt_provider.h"

namespace notify {
namespace {

// True only when the variable exists and is not empty, so "DISPLAY=" counts as unset.
bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool display_available() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Any value starting with "offscreen" or "minimal" (for example "offscreen:x") means no display,
  // even when DISPLAY is set.
  if (platform != nullptr &&
      (std::string_view(platform).starts_with("offscreen") || std::string_view(platform).starts_with("minimal")))
    return false;
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

DesktopBoxes::DesktopBoxes(int& argc, char** argv) {
  if (display_available()) {
    application_ = std::make_unique<QApplication>(argc, argv);
    platform::msgbox::set_provider(std::make_shared<platform::msgbox::QtProvider>());
  } else {
    platform::msgbox::set_provider(std::make_shared<platform::msgbox::StderrProvider>());
  }
}

DesktopBoxes::~DesktopBoxes() {
  platform::msgbox::set_provider(nullptr);  // no dialog outlives its application
}

}  // namespace notify
