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

QString short_date_time(const LocalDateTime& t) {
  const QLocale locale;
  const QDateTime value(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return locale.toString(value,
                         locale.dateFormat(QLocale::ShortFormat) + " " + locale.timeFormat(QLocale::ShortFormat));
}

int JobTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kJobColumnCount; }

QVariant JobTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const JobRow& shown = row(index.row());
  const bool name = index.column() == kNameColumn;
  switch (role) {
    case Qt::DisplayRole: return column_text(shown, index.column());
    case Qt::DecorationRole: return name ? QVariant(job_state_icon(shown.image)) : QVariant();
    case Qt::ToolTipRole: return name ? QVariant(QString::fromStdString(shown.caption)) : QVariant();
    case kJobIdRole: return name ? QVariant(shown.job_id) : QVariant();
    default: return {};
  }
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return column_caption(section);
  if (role == Qt::InitialSortOrderRole) return static_cast<int>(first_sort_order(section));
  return {};
}

std::optional<int> JobTableModel::place_of(std::uint32_t job_id) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const JobRow& r) { return r.job_id == job_id; });
  if (found == rows_.end()) return std::nullopt;
  return static_cast<int>(found - rows_.begin());
}

void JobTableModel::sort(int column, Qt::SortOrder order) {
  order_ = {column, order == Qt::AscendingOrder};
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> ids;
  ids.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) ids.push_back(row(index.row()).job_id);
  std::stable_sort(rows_.begin(), rows_.end(),
                   [this](const JobRow& a, const JobRow& b) { return comes_before(a, b, order_); });
  std::unordered_map<std::uint32_t, int> places;
  for (std::size_t i = 0; i < rows_.size(); ++i) places.emplace(rows_[i].job_id, static_cast<int>(i));
  QModelIndexList after;
  after.reserve(before.size());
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
  return kept_now != kept_then;
}

bool JobTableModel::update_rows(const std::vector<JobRow>& rows, std::size_t most_taken_out) {
  if (rows_.empty()) return false;
  std::unordered_set<std::uint32_t> wanted;
  for (const JobRow& r : rows) wanted.insert(r.job_id);
  std::vector<int> gone;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!wanted.count(rows_[i].job_id)) gone.push_back(static_cast<int>(i));
  }
  if (gone.size() > most_taken_out || reordered(rows)) return false;
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    beginRemoveRows({}, *it, *it);
    rows_.erase(rows_.begin() + *it);
    endRemoveRows();
  }
  // The rows that stay are in `rows`' order: each place holds its row, or a new one goes there.
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const int place = static_cast<int>(at);
    if (at < rows_.size() && rows_[at].job_id == rows[at].job_id) {
      if (rows_[at] == rows[at]) continue;
      rows_[at] = rows[at];
      redraw_row(place);
    } else {
      beginInsertRows({}, place, place);
      rows_.insert(rows_.begin() + place, rows[at]);
      endInsertRows();
    }
  }
  return true;
}

void JobTableModel::replace_rows(std::vector<JobRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int JobTableModel::place_for(const JobRow& placed, std::optional<int> skipped) const {
  // Places counted without the skipped row, which is where the row now stands.
  const auto at = [&](int place) -> const JobRow& { return row(skipped && place >= *skipped ? place + 1 : place); };
  int low = 0;
  int high = static_cast<int>(rows_.size()) - (skipped ? 1 : 0);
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
    const int to = place_for(placed);
    beginInsertRows({}, to, to);
    rows_.insert(rows_.begin() + to, placed);
    endInsertRows();
    return;
  }
  const int to = place_for(placed, *now);
  if (to != *now) {
    // A moved row keeps its selection: the view follows the move.
    beginMoveRows({}, *now, *now, {}, to > *now ? to + 1 : to);
    rows_.erase(rows_.begin() + *now);
    rows_.insert(rows_.begin() + to, placed);
    endMoveRows();
  } else if (rows_[static_cast<std::size_t>(to)] == placed) {
    return;
  }
  rows_[static_cast<std::size_t>(to)] = placed;
  redraw_row(to);
}

void JobTableModel::take_out_row(std::uint32_t job_id) {
  const std::optional<int> place = place_of(job_id);
  if (!place) return;
  beginRemoveRows({}, *place, *place);
  rows_.erase(rows_.begin() + *place);
  endRemoveRows();
}

void JobTableModel::redraw_row(int place) { emit dataChanged(index(place, 0), index(place, kJobColumnCount - 1)); }

}  // namespace deskpane
