#include "deskpane/settings/status_window_layout.h"

#include "deskpane/settings/form_settings.h"

namespace deskpane {
namespace {

const char* const kFormName = "frmQSAStatus";

std::optional<bool> flag(const FormSettings& settings, std::string_view name) {
  const auto value = settings.number(name);
  if (!value) return std::nullopt;
  return *value != 0;
}

void store(const FormSettings& settings, std::string_view name, const std::optional<std::int32_t>& value) {
  if (value) settings.set_number(name, *value);
}

void store(const FormSettings& settings, std::string_view name, const std::optional<bool>& value) {
  if (value) settings.set_number(name, *value ? 1 : 0);
}

}  // namespace

StatusWindowLayout read_status_window_layout() {
  const FormSettings settings(kFormName);
  StatusWindowLayout layout;
  layout.left = settings.number("Left");
  layout.top = settings.number("Top");
  layout.width = settings.number("Width");
  layout.height = settings.number("Height");
  layout.queue_tree_width = settings.number("tvwQueues.Width");
  layout.queue_panel_width = settings.number("pnlQueues.Width");
  layout.status_bar_checked = flag(settings, "mniViewStatusBar.Checked");
  layout.toolbar_checked = flag(settings, "mniViewToolbar.Checked");
  layout.toolbar_visible = flag(settings, "pnlToolbar.Visible");
  layout.status_bar_visible = flag(settings, "stsMain.Visible");
  layout.popup_status_bar_checked = flag(settings, "mniPopGenVS.Checked");
  layout.popup_toolbar_checked = flag(settings, "mniPopGenVT.Checked");
  layout.column_widths = settings.texts("List Column Widths");
  return layout;
}

void save_status_window_layout(const StatusWindowLayout& layout) {
  const FormSettings settings(kFormName);
  store(settings, "Left", layout.left);
  store(settings, "Top", layout.top);
  store(settings, "Width", layout.width);
  store(settings, "Height", layout.height);
  store(settings, "tvwQueues.Width", layout.queue_tree_width);
  store(settings, "pnlQueues.Width", layout.queue_panel_width);
  store(settings, "mniViewStatusBar.Checked", layout.status_bar_checked);
  store(settings, "mniViewToolbar.Checked", layout.toolbar_checked);
  store(settings, "pnlToolbar.Visible", layout.toolbar_visible);
  store(settings, "stsMain.Visible", layout.status_bar_visible);
  store(settings, "mniPopGenVS.Checked", layout.popup_status_bar_checked);
  store(settings, "mniPopGenVT.Checked", layout.popup_toolbar_checked);
  if (layout.column_widths) settings.set_texts("List Column Widths", *layout.column_widths);
}

}  // namespace deskpane
