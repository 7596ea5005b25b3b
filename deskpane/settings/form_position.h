#pragma once
// A dialog's place (and for resizable ones its size), kept per user under its form's name.

#include <QWidget>

namespace deskpane {

// A stored place and size brought onto `available` (a screen's free area): no larger than it,
// and moved in where it reaches out, so that the whole window can be seen and reached.
QRect fit_to_screen(const QRect& stored, const QRect& available);
// The same on the screen the stored place lies on (the nearest, the primary one when on none).
QRect fit_to_its_screen(const QRect& stored);

// Moves (and with `with_size` resizes) the widget as stored, fitted to its screen; false when
// nothing is stored.
[[nodiscard]] bool restore_form_position(QWidget& form, const char* form_name, bool with_size);
void save_form_position(const QWidget& form, const char* form_name, bool with_size);

}  // namespace deskpane
