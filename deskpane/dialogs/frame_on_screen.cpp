#include "deskpane/dialogs/frame_on_screen.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace deskpane {
namespace {

// One axis: the length within [smallest, room] (smallest wins), the start moved in.
std::pair<int, int> fit_axis(int start, int length, int room_start, int room, int smallest) {
  const int fitted = std::max(smallest, std::min(length, room));
  const int latest = std::max(room_start, room_start + room - fitted);
  return {std::clamp(start, room_start, latest), fitted};
}

// Watches one window: armed when it is shown, it fits the frame at the first exposure after
// that, when the window manager has put its frame round it.
class FrameKeeper : public QObject {
 public:
  explicit FrameKeeper(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show) {
      QWindow* handle = window_.windowHandle();
      if (handle && handle != watched_handle_) {
        handle->installEventFilter(this);
        watched_handle_ = handle;
      }
      armed_ = true;
    } else if (watched == watched_handle_ && event->type() == QEvent::Expose && armed_ && window_.isVisible()) {
      armed_ = false;
      fit();
    }
    return false;
  }

 private:
  void fit() {
    const QScreen* screen = window_.screen();
    QWindow* handle = window_.windowHandle();
    if (!screen || !handle) return;
    const QMargins margins = handle->frameMargins();
    const QRect client = window_.geometry();
    const QRect frame = client.marginsAdded(margins);
    const QRect available = screen->availableGeometry();
    const QSize smallest = window_.minimumSize().grownBy(margins);
    const QRect fitted = fit_to_screen(frame, available, smallest);
    if (fitted == frame) return;
    if (fitted.size() != frame.size()) window_.resize(fitted.size().shrunkBy(margins));
    window_.move(fitted.topLeft());  // a window's position is its frame's
  }

  QWidget& window_;
  QWindow* watched_handle_ = nullptr;
  bool armed_ = false;
};

}  // namespace

QRect fit_to_screen(const QRect& frame, const QRect& available, const QSize& smallest) {
  if (available.isEmpty()) return frame;
  const auto [left, width] =
      fit_axis(frame.left(), frame.width(), available.left(), available.width(), smallest.width());
  const auto [top, height] =
      fit_axis(frame.top(), frame.height(), available.top(), available.height(), smallest.height());
  return {left, top, width, height};
}

void keep_frame_on_screen(QWidget& window) { new FrameKeeper(window); }

}  // namespace deskpane
