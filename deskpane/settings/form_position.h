#pragma once
// A dialog's place (and for resizable ones its size), kept per user under its form's name.

#include <QWidget>

namespace deskpane {

// Moves (and with `with_size` resizes) the widget as stored; false when nothing is stored.
bool restore_form_position(QWidget& form, const char* form_name, bool with_size);
void save_form_position(const QWidget& form, const char* form_name, bool with_size);

}  // namespace deskpane
