#pragma once
// One row of the job list. It keeps the job's row and makes its texts when the view asks for
// them, so that with thousands of jobs only the rows on screen are ever formatted, and a row
// that did not change costs nothing when the list is brought up to date. The Name column shows
// the file name; its tip the whole name.

#include <QTreeWidgetItem>

#include "deskpane/status_window/job_rows.h"

namespace deskpane {

inline constexpr int kJobIdRole = Qt::UserRole;

class JobItem : public QTreeWidgetItem {
 public:
  explicit JobItem(JobRow row);

  const JobRow& row() const { return row_; }
  // Takes the job's row as it is now; the view redraws the item when it changed.
  void SetRow(const JobRow& row);

  QVariant data(int column, int role) const override;
  // In the list's sort column, up: as comes_before of that column orders rows.
  bool operator<(const QTreeWidgetItem& other) const override;

 private:
  JobRow row_;
};

// A date and time in the user's short format.
QString short_date_time(const LocalDateTime& t);

}  // namespace deskpane
