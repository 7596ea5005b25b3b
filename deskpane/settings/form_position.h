#pragma once
// A dialog's place (and for resizable ones its size), kept per user under its form's name.

#include <QWidget>

#include "deskpane/dialogs/frame_on_screen.h"

namespace deskpane {

// A stored place and size brought onto the screen it lies on (the nearest, the primary one
// when on none), with fit_to_screen.
QRect fit_to_its_screen(const QRect& stored);

// Moves (and with `with_size` resizes) the widget as stored, fitted to its screen; false when
// nothing is stored. Its frame is kept on the screen each time it is shown
// (keep_frame_on_screen), also when nothing is stored.
[[nodiscard]] bool restore_form_position(QWidget& form, const char* form_name, bool with_size);
void save_form_position(const QWidget& form, const char* form_name, bool with_size);

}  // namespace deskpane
