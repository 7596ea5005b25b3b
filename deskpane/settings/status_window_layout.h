#pragma once
// The status window's layout as the current user left it, under its form's name
// "frmQSAStatus": its frame, the queue pane, which bars show and the job list's column widths.
// A value never stored reads as nothing, and the window keeps its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace deskpane {

struct StatusWindowLayout {
  std::optional<std::int32_t> left;                       // "Left"
  std::optional<std::int32_t> top;                        // "Top"
  std::optional<std::int32_t> width;                      // "Width"
  std::optional<std::int32_t> height;                     // "Height"
  std::optional<std::int32_t> queue_tree_width;           // "tvwQueues.Width"
  std::optional<std::int32_t> queue_panel_width;          // "pnlQueues.Width"
  std::optional<bool> status_bar_checked;                 // "mniViewStatusBar.Checked"
  std::optional<bool> toolbar_checked;                    // "mniViewToolbar.Checked"
  std::optional<bool> toolbar_visible;                    // "pnlToolbar.Visible"
  std::optional<bool> status_bar_visible;                 // "stsMain.Visible"
  std::optional<bool> popup_status_bar_checked;           // "mniPopGenVS.Checked"
  std::optional<bool> popup_toolbar_checked;              // "mniPopGenVT.Checked"
  std::optional<std::vector<std::string>> column_widths;  // "List Column Widths", as texts
};

StatusWindowLayout read_status_window_layout();
// Stores every value the layout holds; the others stay as they are.
void save_status_window_layout(const StatusWindowLayout& layout);

}  // namespace deskpane
