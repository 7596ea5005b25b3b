#pragma once
// The option grids of the wizard: one row per option definition of a protocol, the option's
// label and its value for one object (a destination, or a dynamic queue). A value is stored
// only when it passes its check; a refused value is reported and the cell keeps the old one.
// Lists (kind L) are edited in a drop-down of the definition's values.

#include <functional>
#include <string>

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "deskpane/cache/cached_objects.h"
#include "deskpane/port_wizard/option_check.h"

namespace deskpane {

// The object whose options a grid shows.
struct OptionTarget {
  const TcvnProtocol* protocol = nullptr;
  std::function<std::string(const std::string& name)> get;
  std::function<void(const std::string& name, const std::string& value)> set;
  bool first_row_not_applicable = false;  // a dynamic queue takes its LPD queue name from the pick
};

OptionTarget destination_target(TcvnDestination& destination, const TcvnProtocol* protocol);
OptionTarget queue_target(TcvnQueue& queue, const TcvnProtocol* protocol);

class OptionGridModel : public QAbstractTableModel {
 public:
  explicit OptionGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // An empty target shows nothing; set one before the cache it points into is reloaded.
  void set_target(OptionTarget target);
  const TcvnNameValueDef* definition(int row) const;
  std::function<void(const OptionRefusal&)> on_refused;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  [[nodiscard]] bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  OptionTarget target_;
};

class OptionGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace deskpane
