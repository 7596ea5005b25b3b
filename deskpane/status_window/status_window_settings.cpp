// The window's settings: restored when it is created, stored when it is closed or destroyed.

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include "deskpane/gen_funcs/gen_funcs.h"
#include "deskpane/settings/form_position.h"
#include "deskpane/settings/status_window_layout.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {

void TfrmQSAStatus::SaveSettings() const {
  StatusWindowLayout layout;
  const QRect frame = geometry();
  layout.left = frame.left();
  layout.top = frame.top();
  layout.width = frame.width();
  layout.height = frame.height();
  layout.queue_tree_width = tvwQueues_->width();
  layout.queue_panel_width = pnlQueues_->width();
  layout.status_bar_checked = action("mniViewStatusBar")->isChecked();
  layout.toolbar_checked = action("mniViewToolbar")->isChecked();
  layout.toolbar_visible = !pnlToolbar_->isHidden();
  layout.status_bar_visible = !statusBar()->isHidden();
  layout.popup_status_bar_checked = action("mniPopGenVS")->isChecked();
  layout.popup_toolbar_checked = action("mniPopGenVT")->isChecked();
  std::vector<std::string> widths;
  for (int column = 0; column < lvwJobs_->header()->count(); ++column) {
    widths.push_back(std::to_string(lvwJobs_->columnWidth(column)));
  }
  layout.column_widths = std::move(widths);
  save_status_window_layout(layout);
}

void TfrmQSAStatus::RestoreSettings() {
  const StatusWindowLayout layout = read_status_window_layout();
  if (layout.left && layout.top && layout.width && layout.height && *layout.width > 0 && *layout.height > 0) {
    setGeometry(fit_to_its_screen(QRect(*layout.left, *layout.top, *layout.width, *layout.height)));
  }
  if (const auto queues = layout.queue_panel_width; queues && *queues > 0) {
    splitter_->setSizes({*queues, std::max(100, this->width() - *queues)});
    panel0_->setMinimumWidth(*queues);
  }
  if (layout.toolbar_checked) set_toolbar_visible(*layout.toolbar_checked);
  if (layout.status_bar_checked) set_status_bar_visible(*layout.status_bar_checked);
  if (const auto& widths = layout.column_widths) {
    for (std::size_t column = 0; column < widths->size(); ++column) {
      std::int32_t value = 0;
      if (column < static_cast<std::size_t>(lvwJobs_->header()->count()) &&
          try_str_to_int_rounded((*widths)[column], value) && value >= 0) {
        lvwJobs_->setColumnWidth(static_cast<int>(column), value);
      }
    }
  }
}

}  // namespace deskpane
