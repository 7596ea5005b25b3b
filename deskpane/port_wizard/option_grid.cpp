/*
 * A table model and an item delegate that show a protocol's option definitions as rows of a label
 * and the current value for one target object. The target bundles the protocol with get and set
 * callbacks bound by reference to a destination's attributes or a queue's option values, so it is
 * only usable while that object lives. An edit goes from the delegate's combo box or line edit
 * into setData, which runs check_option_value. A value that passes is stored through the target's
 * setter; a refused one goes to on_refused and the cell keeps its old value.
 */
#include "deskpane/port_wizard/option_grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace deskpane {

OptionTarget destination_target(TcvnDestination& destination, const TcvnProtocol* protocol) {
  return {protocol, [&destination](const std::string& name) { return destination.GetAttribute(name); },
          [&destination](const std::string& name, const std::string& value) { destination.SetAttribute(name, value); },
          false};
}

OptionTarget queue_target(TcvnQueue& queue, const TcvnProtocol* protocol) {
  // For a queue target the first row is fixed: data shows "N/A" and flags leave it read-only.
  return {protocol, [&queue](const std::string& name) { return queue.GetOptionValue(name); },
          [&queue](const std::string& name, const std::string& value) { queue.SetOptionValue(name, value); }, true};
}

void OptionGridModel::set_target(OptionTarget target) {
  // Resetting around the swap makes attached views drop their rows and query again, so they never
  // read through the old callbacks.
  beginResetModel();
  target_ = std::move(target);
  endResetModel();
}

const TcvnNameValueDef* OptionGridModel::definition(int row) const {
  return target_.protocol ? target_.protocol->DefAt(row) : nullptr;
}

int OptionGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !target_.protocol ? 0 : int(target_.protocol->DefCount());
}

int OptionGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant OptionGridModel::data(const QModelIndex& index, int role) const {
  const TcvnNameValueDef* def = definition(index.row());
  if (!def || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  if (index.column() == 0) return QString::fromStdString(def->Label);
  // This must agree with the fixed test in flags, which makes the same cell read-only.
  if (index.row() == 0 && target_.first_row_not_applicable) return QStringLiteral("N/A");
  return QString::fromStdString(target_.get(def->Name));
}

QVariant OptionGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("Protocol Option") : QStringLiteral("Selection");
}

Qt::ItemFlags OptionGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const bool fixed = index.row() == 0 && target_.first_row_not_applicable;
  if (index.column() == 1 && !fixed) flags |= Qt::ItemIsEditable;
  return flags;
}

bool OptionGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const TcvnNameValueDef* def = definition(index.row());
  // The flags test also refuses writes to the label column and to the fixed N/A cell when a caller
  // bypasses the view.
  if (!def || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const OptionCheck check = check_option_value(*def, value.toString().toStdString());
  if (!check.value) {
    if (on_refused) on_refused(*check.refusal);
    return false;
  }
  target_.set(def->Name, *check.value);
  emit dataChanged(index, index);
  return true;
}

QWidget* OptionGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  const auto* model = dynamic_cast<const OptionGridModel*>(index.model());
  const TcvnNameValueDef* def = model ? model->definition(index.row()) : nullptr;
  if (def && def->Kind == TcvnNameValueDef::kList) {
    auto* list = new QComboBox(parent);
    for (const std::string& value : def->ValueList) list->addItem(QString::fromStdString(value));
    // The drop-down shows every value without scrolling; the max with 1 covers an empty ValueList.
    list->setMaxVisibleItems(std::max(1, int(def->ValueList.size())));
    return list;
  }
  auto* edit = new QLineEdit(parent);
  if (def && def->Kind == TcvnNameValueDef::kNumber) {
    // Partial input such as "-", "3." or "2,5" is allowed while typing. check_option_value decides
    // later whether it is a number in range.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*([.,][0-9]*)?"), edit));
  }
  (void)option;
  return edit;
}

void OptionGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString value = index.data(Qt::EditRole).toString();
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    // When the stored value is not in the list, findText gives -1 and the first entry is selected,
    // so committing without a change writes that first entry.
    list->setCurrentIndex(std::max(0, list->findText(value)));
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    edit->setText(value);
  }
}

void OptionGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, list->currentText(), Qt::EditRole);
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    model->setData(index, edit->text(), Qt::EditRole);
  }
}

}  // namespace deskpane
