/*
 * Reads and saves the status window's layout by walking two tables that pair each stored name with
 * a StatusWindowLayout member, so reading and saving always use the same names. Numbers and flags
 * are both stored as DWORDs through FormSettings under "frmQSAStatus", and the column widths as a
 * list of texts.
 */
#include "deskpane/settings/status_window_layout.h"

#include <string_view>

#include "deskpane/settings/form_settings.h"

namespace deskpane {
namespace {

const char* const kFormName = "frmQSAStatus";

// Each stored value once, with its name.
template <class T>
struct StoredValue {
  std::string_view name;
  // The layout member this value belongs to, applied with .* both when reading and when saving.
  std::optional<T> StatusWindowLayout::*member;
};
using NumberValue = StoredValue<std::int32_t>;
using FlagValue = StoredValue<bool>;

constexpr NumberValue kNumbers[] = {
    {"Left", &StatusWindowLayout::left},
    {"Top", &StatusWindowLayout::top},
    {"Width", &StatusWindowLayout::width},
    {"Height", &StatusWindowLayout::height},
    {"tvwQueues.Width", &StatusWindowLayout::queue_tree_width},
    {"pnlQueues.Width", &StatusWindowLayout::queue_panel_width},
};
constexpr FlagValue kFlags[] = {
    {"mniViewStatusBar.Checked", &StatusWindowLayout::status_bar_checked},
    {"mniViewToolbar.Checked", &StatusWindowLayout::toolbar_checked},
    {"pnlToolbar.Visible", &StatusWindowLayout::toolbar_visible},
    {"stsMain.Visible", &StatusWindowLayout::status_bar_visible},
    {"mniPopGenVS.Checked", &StatusWindowLayout::popup_status_bar_checked},
    {"mniPopGenVT.Checked", &StatusWindowLayout::popup_toolbar_checked},
};
constexpr std::string_view kColumnWidths = "List Column Widths";

}  // namespace

StatusWindowLayout read_status_window_layout() {
  const FormSettings settings(kFormName);
  StatusWindowLayout layout;
  // A missing number leaves the member empty.
  for (const NumberValue& value : kNumbers) layout.*value.member = settings.number(value.name);
  for (const FlagValue& value : kFlags) {
    // Any nonzero DWORD reads as true; a missing one leaves the flag empty rather than false.
    if (const auto number = settings.number(value.name)) layout.*value.member = *number != 0;
  }
  layout.column_widths = settings.texts(kColumnWidths);
  return layout;
}

void save_status_window_layout(const StatusWindowLayout& layout) {
  const FormSettings settings(kFormName);
  for (const NumberValue& value : kNumbers) {
    // Empty members are skipped, so their stored values stay as they are.
    if (const auto& number = layout.*value.member) settings.set_number(value.name, *number);
  }
  for (const FlagValue& value : kFlags) {
    // Flags are written back as 1 or 0.
    if (const auto& flag = layout.*value.member) settings.set_number(value.name, *flag ? 1 : 0);
  }
  if (layout.column_widths) settings.set_texts(kColumnWidths, *layout.column_widths);
}

}  // namespace deskpane
