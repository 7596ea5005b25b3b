/*
 * Restores and saves a dialog's place through FormSettings under the form's name, and brings a
 * stored rectangle back onto a screen first. restore_form_position reads Left and Top (and, with a
 * size, Width and Height), fits the rectangle with fit_to_its_screen and then moves the widget.
 * save_form_position writes the same names from the widget's current geometry.
 */
#include "deskpane/settings/form_position.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>

#include "deskpane/settings/form_settings.h"

namespace deskpane {

// The screen under the stored place's centre, else the nearest one.
QRect fit_to_its_screen(const QRect& stored) {
  const QScreen* chosen = QGuiApplication::screenAt(stored.center());
  if (!chosen) {
    // No screen holds the centre, so the one whose available area has the nearest centre, by
    // squared distance, wins. E.g. a centre at (5000, 300) against screens centred at (960, 540)
    // and (2880, 540) gives 16,379,200 and 4,552,000, so the second screen is chosen.
    long nearest = LONG_MAX;
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QPoint away = screen->availableGeometry().center() - stored.center();
      // Each coordinate is widened before squaring so the product is not formed in int.
      const long distance = static_cast<long>(away.x()) * away.x() + static_cast<long>(away.y()) * away.y();
      if (distance < nearest) {
        nearest = distance;
        chosen = screen;
      }
    }
  }
  if (!chosen) chosen = QGuiApplication::primaryScreen();
  // With no screen at all, the stored rectangle is returned unchanged.
  return chosen ? fit_to_screen(stored, chosen->availableGeometry()) : stored;
}

bool restore_form_position(QWidget& form, const char* form_name, bool with_size) {
  // Called before anything is read, so a form with nothing stored still has its frame kept on
  // screen.
  keep_frame_on_screen(form);
  const FormSettings settings(form_name);
  const auto left = settings.number("Left");
  const auto top = settings.number("Top");
  if (!left || !top) return false;
  QSize size = form.size();
  if (with_size) {
    const auto width = settings.number("Width");
    const auto height = settings.number("Height");
    // A stored size is used only when both sides are present and positive; otherwise the widget's
    // current size goes into the fit.
    if (width && height && *width > 0 && *height > 0) size = QSize(*width, *height);
  }
  const QRect fitted = fit_to_its_screen(QRect(QPoint(*left, *top), size));
  form.move(fitted.topLeft());
  // Without with_size only the fitted top-left is used, and the widget keeps its own size.
  if (with_size) form.resize(fitted.size());
  return true;
}

void save_form_position(const QWidget& form, const char* form_name, bool with_size) {
  const FormSettings settings(form_name);
  settings.set_number("Left", form.x());
  settings.set_number("Top", form.y());
  if (with_size) {
    settings.set_number("Width", form.width());
    settings.set_number("Height", form.height());
  }
}

}  // namespace deskpane
