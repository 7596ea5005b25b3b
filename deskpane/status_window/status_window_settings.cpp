// The window's settings: restored when it is created, stored when it is closed or destroyed.

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include "deskpane/gen_funcs/gen_funcs.h"
#include "deskpane/settings/form_position.h"
#include "deskpane/settings/status_window_layout.h"
#include "deskpane/status_window/job_columns.h"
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
  // The columns after Name as the user sized them: the next start fits them to its width.
  std::vector<std::string> widths{std::to_string(lvwJobs_->columnWidth(kNameColumn))};
  for (int width : preferred_widths_) widths.push_back(std::to_string(width));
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
    // A window not laid out yet fits its columns when its list gets its width.
    if (lvwJobs_->isVisible()) fit_columns();
  }
}

// A width the user gives a column is kept (the window's own fitting is not the user's doing).
void TfrmQSAStatus::column_resized(int column, int width) {
  if (fitting_columns_ || column <= kNameColumn || column >= kJobColumnCount) return;
  preferred_widths_[static_cast<std::size_t>(column - kNameColumn - 1)] = width;
}

void TfrmQSAStatus::fit_columns() {
  QHeaderView* header = lvwJobs_->header();
  std::vector<int> least;
  for (int column = kNameColumn + 1; column < kJobColumnCount; ++column) {
    least.push_back(std::max(header->minimumSectionSize(), header->sectionSizeHint(column)));
  }
  const int room = lvwJobs_->viewport()->width();
  const std::vector<int> widths = fitted_column_widths(preferred_widths_, least, room, name_least_width(room));
  const QScopedValueRollback<bool> fitting(fitting_columns_, true);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    lvwJobs_->setColumnWidth(kNameColumn + 1 + static_cast<int>(i), widths[i]);
  }
}

// The list's width changed: the columns are fitted to it again.
bool TfrmQSAStatus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvwJobs_->viewport() && event->type() == QEvent::Resize) fit_columns();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace deskpane
