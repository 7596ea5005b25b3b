#pragma once
// Windows whose whole frame, title bar included, is on the screen. A window's frame is known
// only once the window manager has framed it, so a window is placed as stored and, each time
// it is shown, its frame is brought onto the screen's free area when it reaches out: a window
// larger than the screen is made smaller, never larger than it can be, and keeps its title bar
// (and its buttons) where the mouse reaches them.

#include <QRect>
#include <QSize>

class QWidget;

namespace deskpane {

// `frame` brought onto `available`: no larger than it (but no smaller than `smallest`), and
// moved in where it reaches out. A frame that cannot be made small enough keeps its top left
// corner on the screen.
QRect fit_to_screen(const QRect& frame, const QRect& available, const QSize& smallest = {});

// From now on, each time `window` (a top-level widget) is shown, its frame is fitted to the
// free area of its screen once the window manager has framed it.
void keep_frame_on_screen(QWidget& window);

}  // namespace deskpane
