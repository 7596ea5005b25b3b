/*
 * One tree item per job, holding its JobRow and formatting texts only when the view asks for a
 * role and column. SetRow replaces the row and signals a change only when the row differs. Sorting
 * goes through comes_before on the tree's current sort column.
 */
#include "deskpane/status_window/job_item.h"

#include <QDateTime>
#include <QLocale>
#include <QTreeWidget>

#include "deskpane/icons/state_images.h"

namespace deskpane {

QString short_date_time(const LocalDateTime& t) {
  // The locale's short date and short time formats are joined with a space into one pattern
  // applied to a QDateTime built from the wall-time fields.
  const QLocale locale;
  const QDateTime value(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return locale.toString(value, locale.dateFormat(QLocale::ShortFormat) + " " + locale.timeFormat(QLocale::ShortFormat));
}

JobItem::JobItem(JobRow row) : QTreeWidgetItem(UserType), row_(std::move(row)) {}

void JobItem::SetRow(const JobRow& row) {
  // An equal row emits nothing, so refreshing an unchanged job causes no redraw.
  if (row == row_) return;
  row_ = row;
  emitDataChanged();
}

QVariant JobItem::data(int column, int role) const {
  // The job id is served only on column 0.
  if (role == kJobIdRole && column == 0) return row_.job_id;
  if (role == Qt::DecorationRole && column == 0) return job_state_icon(row_.image);
  if (role == Qt::ToolTipRole && column == kNameColumn) return QString::fromStdString(row_.caption);
  // Any role other than display or edit falls back to what the base item stores.
  if (role != Qt::DisplayRole && role != Qt::EditRole) return QTreeWidgetItem::data(column, role);
  switch (column) {
    case 0: return QString::fromStdString(row_.shown);
    case 1: return QString::fromStdString(row_.status);
    case 2: return short_date_time(row_.started);
    case 3: return short_date_time(row_.scheduled);
    // A job with no completion time shows an empty cell.
    case 4: return row_.completed ? short_date_time(*row_.completed) : QString();
    case 5: return row_.destination ? QString::fromStdString(*row_.destination) : QString();
    default: return QTreeWidgetItem::data(column, role);
  }
}

}  // namespace deskpane

namespace deskpane {

bool JobItem::operator<(const QTreeWidgetItem& other) const {
  // An item that is not yet in a tree sorts by the Started column.
  const int column = treeWidget() ? treeWidget()->sortColumn() : kStartedColumn;
  // The other item must be a JobItem. The order asked for is always ascending, and the direction
  // of the sort is left to the tree.
  return comes_before(row_, static_cast<const JobItem&>(other).row_, {column, true});
}

}  // namespace deskpane
