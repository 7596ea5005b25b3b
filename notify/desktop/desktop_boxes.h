#pragma once
// Where a server program's message boxes go: Qt dialogs on the user's display when there is
// one, else "INFO: ..." lines on stderr. A box on a display that nobody sees (no display, or
// Qt's offscreen platform) would wait for ever, so those get the line instead.

#include <memory>

class QApplication;

namespace notify {

class DesktopBoxes {
 public:
  // Installs the process's message-box provider; keeps the application object while it lives.
  DesktopBoxes(int& argc, char** argv);
  ~DesktopBoxes();
  DesktopBoxes(const DesktopBoxes&) = delete;
  DesktopBoxes& operator=(const DesktopBoxes&) = delete;

  [[nodiscard]] bool on_display() const { return application_ != nullptr; }

 private:
  std::unique_ptr<QApplication> application_;
};

// True when the environment names a display that a user can see.
[[nodiscard]] bool display_available();

}  // namespace notify
