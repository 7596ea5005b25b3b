#pragma once
// The status window's controls as the tests reach them: by their object names, the way a user
// finds them on screen, and the job list's rows through its model.

#include <cstdint>
#include <optional>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

#include "deskpane/status_window/job_rows.h"

namespace deskpane::probe {

inline QTreeWidget* queue_tree(const QWidget& window) { return window.findChild<QTreeWidget*>("tvwQueues"); }
inline QTreeView* job_list(const QWidget& window) { return window.findChild<QTreeView*>("lvwJobs"); }
inline QLabel* status_label(const QWidget& window, int panel) {
  return window.findChild<QLabel*>(panel == 0 ? "stsPanel0" : "stsPanel1");
}
inline QString status_panel(const QWidget& window, int panel) { return status_label(window, panel)->text(); }
inline QMenu* list_popup(const QWidget& window) { return window.findChild<QMenu*>("popListView"); }
inline QMenu* generic_popup(const QWidget& window) { return window.findChild<QMenu*>("popGeneric"); }

inline int job_count(const QWidget& window) { return job_list(window)->model()->rowCount(); }
inline QModelIndex job_cell(const QWidget& window, int row, JobColumn column = kNameColumn) {
  return job_list(window)->model()->index(row, column);
}
inline QString job_text(const QWidget& window, int row, JobColumn column) {
  return job_cell(window, row, column).data().toString();
}
inline QString job_tip(const QWidget& window, int row) {
  return job_cell(window, row).data(Qt::ToolTipRole).toString();
}
inline std::uint32_t job_id(const QWidget& window, int row) {
  return job_cell(window, row).data(Qt::UserRole).toUInt();
}
inline QString header_text(const QWidget& window, JobColumn column) {
  return job_list(window)->model()->headerData(column, Qt::Horizontal).toString();
}

// The row that shows `caption` in the Name column, or the job `id`.
inline std::optional<int> row_of(const QWidget& window, const QString& caption) {
  for (int row = 0; row < job_count(window); ++row) {
    if (job_text(window, row, kNameColumn) == caption) return row;
  }
  return std::nullopt;
}
inline std::optional<int> row_of(const QWidget& window, std::uint32_t id) {
  for (int row = 0; row < job_count(window); ++row) {
    if (job_id(window, row) == id) return row;
  }
  return std::nullopt;
}

// Adds the row to the selection, as a Ctrl+click does.
inline void select_job(const QWidget& window, int row) {
  job_list(window)->selectionModel()->select(job_cell(window, row),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
inline bool job_selected(const QWidget& window, int row) {
  return job_list(window)->selectionModel()->isRowSelected(row);
}
inline int selected_job_count(const QWidget& window) {
  return static_cast<int>(job_list(window)->selectionModel()->selectedRows().size());
}
// The row selected alone, then clicked.
inline void click_job(const QWidget& window, int row) {
  job_list(window)->clearSelection();
  select_job(window, row);
  emit job_list(window)->clicked(job_cell(window, row));
}
// The row becomes the current one, as the arrow keys make it.
inline void make_current_job(const QWidget& window, int row) {
  job_list(window)->setCurrentIndex(job_cell(window, row));
}

}  // namespace deskpane::probe
