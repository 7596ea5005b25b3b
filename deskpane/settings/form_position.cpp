#include "deskpane/settings/form_position.h"

#include "deskpane/settings/form_settings.h"

namespace deskpane {

bool restore_form_position(QWidget& form, const char* form_name, bool with_size) {
  const FormSettings settings(form_name);
  const auto left = settings.number("Left");
  const auto top = settings.number("Top");
  if (!left || !top) return false;
  form.move(*left, *top);
  if (with_size) {
    const auto width = settings.number("Width");
    const auto height = settings.number("Height");
    if (width && height && *width > 0 && *height > 0) form.resize(*width, *height);
  }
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
