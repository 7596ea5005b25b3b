#pragma once
// The jobs of the selected queue as the job list shows them: one row per job, in the list's
// order, a column per JobColumn. A row keeps the job's JobRow and its texts are made when the
// view asks for them, so that with thousands of jobs only the rows on screen are ever
// formatted. Rows change in place (inserted, moved, taken out, redrawn), so that the view keeps
// its selection and scroll place while the list is brought up to date.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>

#include "deskpane/status_window/job_rows.h"

namespace deskpane {

// The job's id, in the Name column.
inline constexpr int kJobIdRole = Qt::UserRole;

class JobTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Orders the rows by `column`; a row keeps its selection wherever it goes.
  void sort(int column, Qt::SortOrder order) override;

  const JobOrder& order() const { return order_; }
  const JobRow& row(int place) const { return rows_[static_cast<std::size_t>(place)]; }
  [[nodiscard]] std::optional<int> place_of(std::uint32_t job_id) const;

  // Brings the rows to `rows` (in the model's order) in place: rows gone are taken out, new ones
  // put where they belong, changed ones redrawn. False, with nothing changed, when the rows must
  // be replaced instead: no rows yet, more than `most_taken_out` gone, or kept rows reordered.
  [[nodiscard]] bool update_rows(const std::vector<JobRow>& rows, std::size_t most_taken_out);
  void replace_rows(std::vector<JobRow> rows);
  // One job's row where it belongs now, new or changed.
  void place_row(const JobRow& row);
  void take_out_row(std::uint32_t job_id);

 private:
  // Where a row belongs in the order, among the rows other than `skipped`.
  int place_for(const JobRow& row, std::optional<int> skipped = std::nullopt) const;
  void redraw_row(int place);
  [[nodiscard]] bool reordered(const std::vector<JobRow>& rows) const;
  // The rows change only through these, which keep ids_ beside rows_.
  void insert_at(int place, const JobRow& row);
  void erase_at(int place);
  void list_ids();
  const QIcon& state_icon(int image) const;

  std::vector<JobRow> rows_;
  // The job id of each row, in the rows' order: a busy printer changes many rows a second, and
  // finding each among thousands walks these ids rather than the whole rows.
  std::vector<std::uint32_t> ids_;
  JobOrder order_;
  // Each state's picture is drawn once: the view asks for it with every row it paints.
  mutable std::map<int, QIcon> icons_;
};

// A date and time in the user's short format.
QString short_date_time(const LocalDateTime& t);

}  // namespace deskpane
