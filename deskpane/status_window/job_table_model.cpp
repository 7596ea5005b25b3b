/*
 * Table model of the selected queue's jobs. rows_ holds the JobRows in the list's order, and ids_
 * mirrors their job ids through insert_at, erase_at and list_ids. data() formats a cell only when
 * the view asks for it. sort() reorders by order_ and moves persistent indexes by job id.
 * update_rows applies a fresh list in place, replace_rows resets the model, and place_row and
 * take_out_row handle single jobs. place_row's binary search assumes rows_ is already sorted by
 * order_, so a new order must come in through sort() first.
 */
#include "deskpane/status_window/job_table_model.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "deskpane/icons/state_images.h"

namespace deskpane {
namespace {

QString column_caption(int column) {
  switch (column) {
    case kNameColumn: return "Name";
    case kStatusColumn: return "Status";
    case kStartedColumn: return "Started";
    case kScheduledColumn: return "Scheduled";
    case kCompletedColumn: return "Completed";
    case kDestinationColumn: return "Destination";
    default: return {};
  }
}

// A first click on a header sorts names and words from A, times from the newest.
Qt::SortOrder first_sort_order(int column) {
  const bool time = column == kStartedColumn || column == kScheduledColumn || column == kCompletedColumn;
  // Time columns start with the newest, and every other column starts from A.
  return time ? Qt::DescendingOrder : Qt::AscendingOrder;
}

QString column_text(const JobRow& row, int column) {
  switch (column) {
    case kNameColumn: return QString::fromStdString(row.shown);
    case kStatusColumn: return QString::fromStdString(row.status);
    case kStartedColumn: return short_date_time(row.started);
    case kScheduledColumn: return short_date_time(row.scheduled);
    case kCompletedColumn: return row.completed ? short_date_time(*row.completed) : QString();
    case kDestinationColumn: return row.destination ? QString::fromStdString(*row.destination) : QString();
    default: return {};
  }
}

}  // namespace

// The date and the time apart: the wall time is known already, and a local QDateTime would look
// up the time zone's rules for every cell the view paints.
QString short_date_time(const LocalDateTime& t) {
  // The date and the time are formatted separately and joined with a space.
  const QLocale locale;
  return locale.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat) + " " +
         locale.toString(QTime(t.hour, t.minute, t.second), QLocale::ShortFormat);
}

int JobTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kJobColumnCount; }

QVariant JobTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The row is read without a bounds check, so the index must come from this model.
  const JobRow& shown = row(index.row());
  const bool name = index.column() == kNameColumn;
  switch (role) {
    case Qt::DisplayRole: return column_text(shown, index.column());
    case Qt::DecorationRole: return name ? QVariant(state_icon(shown.image)) : QVariant();
    case Qt::ToolTipRole: return name ? QVariant(QString::fromStdString(shown.caption)) : QVariant();
    // The job id is served only from the Name column.
    case kJobIdRole: return name ? QVariant(shown.job_id) : QVariant();
    default: return {};
  }
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return column_caption(section);
  // This tells the header which direction a first click on the section sorts in.
  if (role == Qt::InitialSortOrderRole) return static_cast<int>(first_sort_order(section));
  return {};
}

const QIcon& JobTableModel::state_icon(int image) const {
  // try_emplace creates the icon slot once. The returned reference stays valid because map nodes
  // never move.
  auto [place, made] = icons_.try_emplace(image);
  if (made) place->second = job_state_icon(image);
  return place->second;
}

std::optional<int> JobTableModel::place_of(std::uint32_t job_id) const {
  // A linear search over the ids alone; the position in ids_ is the row number.
  const auto found = std::find(ids_.begin(), ids_.end(), job_id);
  if (found == ids_.end()) return std::nullopt;
  return static_cast<int>(found - ids_.begin());
}

void JobTableModel::insert_at(int place, const JobRow& row) {
  rows_.insert(rows_.begin() + place, row);
  ids_.insert(ids_.begin() + place, row.job_id);
}

void JobTableModel::erase_at(int place) {
  rows_.erase(rows_.begin() + place);
  ids_.erase(ids_.begin() + place);
}

void JobTableModel::list_ids() {
  // This rebuilds ids_ after the rows were replaced or reordered as a whole.
  ids_.clear();
  ids_.reserve(rows_.size());
  for (const JobRow& r : rows_) ids_.push_back(r.job_id);
}

void JobTableModel::sort(int column, Qt::SortOrder order) {
  order_ = {column, order == Qt::AscendingOrder};
  // Views store their persistent indexes on this signal, so it has to come before they are read.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> ids;
  ids.reserve(static_cast<std::size_t>(before.size()));
  // Each persistent index is tied to its job id before the rows move.
  for (const QModelIndex& index : before) ids.push_back(row(index.row()).job_id);
  std::stable_sort(rows_.begin(), rows_.end(),
                   [this](const JobRow& a, const JobRow& b) { return comes_before(a, b, order_); });
  list_ids();
  std::unordered_map<std::uint32_t, int> places;
  for (std::size_t i = 0; i < ids_.size(); ++i) places.emplace(ids_[i], static_cast<int>(i));
  QModelIndexList after;
  after.reserve(before.size());
  // A persistent index on row 2 holding job 7 becomes row 0 if job 7 sorts first; the column is
  // kept.
  for (qsizetype i = 0; i < before.size(); ++i) after.append(index(places.at(ids[i]), before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// True when the rows that stay would change their order among themselves.
bool JobTableModel::reordered(const std::vector<JobRow>& rows) const {
  std::unordered_set<std::uint32_t> listed;
  for (const JobRow& r : rows_) listed.insert(r.job_id);
  std::vector<std::uint32_t> kept_now;
  std::vector<std::uint32_t> kept_then;
  std::unordered_set<std::uint32_t> wanted;
  for (const JobRow& r : rows) {
    wanted.insert(r.job_id);
    if (listed.count(r.job_id)) kept_then.push_back(r.job_id);
  }
  for (const JobRow& r : rows_) {
    if (wanted.count(r.job_id)) kept_now.push_back(r.job_id);
  }
  // rows_ ids [5, 3, 9] against new ids [3, 8, 5] keep [5, 3] now but [3, 5] then, so the rows
  // were reordered.
  return kept_now != kept_then;
}

bool JobTableModel::update_rows(const std::vector<JobRow>& rows, std::size_t most_taken_out) {
  // An empty model returns false, so the caller fills it with replace_rows.
  if (rows_.empty()) return false;
  std::unordered_set<std::uint32_t> wanted;
  for (const JobRow& r : rows) wanted.insert(r.job_id);
  std::vector<int> gone;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!wanted.count(rows_[i].job_id)) gone.push_back(static_cast<int>(i));
  }
  // Both checks run before anything changes, so false leaves the model untouched.
  if (gone.size() > most_taken_out || reordered(rows)) return false;
  // Removing from the back keeps the earlier places valid.
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    beginRemoveRows({}, *it, *it);
    erase_at(*it);
    endRemoveRows();
  }
  // The rows that stay are in `rows`' order: each place holds its row, or a new one goes there.
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const int place = static_cast<int>(at);
    // For example, kept rows [3, 5] and new ids [3, 8, 5]: place 0 matches, 8 is inserted at place
    // 1, and 5 then matches at place 2.
    if (at < rows_.size() && rows_[at].job_id == rows[at].job_id) {
      if (rows_[at] == rows[at]) continue;
      rows_[at] = rows[at];
      redraw_row(place);
    } else {
      beginInsertRows({}, place, place);
      insert_at(place, rows[at]);
      endInsertRows();
    }
  }
  return true;
}

void JobTableModel::replace_rows(std::vector<JobRow> rows) {
  // A reset drops the view's selection and scroll place, unlike the in-place paths.
  beginResetModel();
  rows_ = std::move(rows);
  list_ids();
  endResetModel();
}

int JobTableModel::place_for(const JobRow& placed, std::optional<int> skipped) const {
  // Places counted without the skipped row, which is where the row now stands.
  const auto at = [&](int place) -> const JobRow& { return row(skipped && place >= *skipped ? place + 1 : place); };
  int low = 0;
  int high = static_cast<int>(rows_.size()) - (skipped ? 1 : 0);
  // This finds the lower bound: the first place whose row does not come before `placed`.
  while (low < high) {
    const int middle = (low + high) / 2;
    if (comes_before(at(middle), placed, order_)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void JobTableModel::place_row(const JobRow& placed) {
  const std::optional<int> now = place_of(placed.job_id);
  if (!now) {
    // A job not listed yet is inserted at its bound.
    const int to = place_for(placed);
    beginInsertRows({}, to, to);
    insert_at(to, placed);
    endInsertRows();
    return;
  }
  const int to = place_for(placed, *now);
  if (to != *now) {
    // A moved row keeps its selection: the view follows the move.
    beginMoveRows({}, *now, *now, {}, to > *now ? to + 1 : to);
    erase_at(*now);
    insert_at(to, placed);
    endMoveRows();
  } else if (rows_[static_cast<std::size_t>(to)] == placed) {
    return;
  }
  // Reached after a move or for a changed row; the redraw shows its new texts.
  rows_[static_cast<std::size_t>(to)] = placed;
  redraw_row(to);
}

void JobTableModel::take_out_row(std::uint32_t job_id) {
  const std::optional<int> place = place_of(job_id);
  // An id that is not listed is ignored.
  if (!place) return;
  beginRemoveRows({}, *place, *place);
  erase_at(*place);
  endRemoveRows();
}

// The whole row is redrawn, from the first column through the last.
void JobTableModel::redraw_row(int place) { emit dataChanged(index(place, 0), index(place, kJobColumnCount - 1)); }

}  // namespace deskpane
