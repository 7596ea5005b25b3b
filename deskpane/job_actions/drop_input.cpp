#include "deskpane/job_actions/drop_input.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

namespace deskpane {
namespace {

bool has_local_files(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

std::vector<std::string> local_files(const QMimeData* data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

DropInput::DropInput(QTreeWidget* tree, QTreeWidget* list, DropInputHandlers handlers)
    : QObject(tree),
      tree_(tree),
      list_(list),
      tree_viewport_(tree->viewport()),
      list_viewport_(list->viewport()),
      handlers_(std::move(handlers)) {
  for (QTreeWidget* view : {tree_, list_}) {
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
  }
}

bool DropInput::DragOverTree(QEvent* event) {
  auto* move = static_cast<QDragMoveEvent*>(event);
  QTreeWidgetItem* node = tree_->itemAt(move->position().toPoint());
  if (!node) {
    move->ignore();
    return true;
  }
  if (!node->isSelected()) tree_->setCurrentItem(node);
  move->acceptProposedAction();
  return true;
}

bool DropInput::eventFilter(QObject* watched, QEvent* event) {
  const bool over_tree = watched == tree_viewport_;
  const bool over_list = watched == list_viewport_;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      if (!over_tree && !over_list) return false;
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!has_local_files(drag->mimeData())) {
        drag->ignore();
        return true;
      }
      if (over_tree) return DragOverTree(event);
      if (tree_->selectedItems().isEmpty()) {
        drag->ignore();
      } else {
        drag->acceptProposedAction();
      }
      return true;
    }
    case QEvent::Drop: {
      if (!over_tree && !over_list) return false;
      auto* drop = static_cast<QDropEvent*>(event);
      if (has_local_files(drop->mimeData()) && handlers_.drop) handlers_.drop(local_files(drop->mimeData()));
      drop->acceptProposedAction();
      return true;
    }
    case QEvent::KeyRelease: {
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
      if (watched == tree_ && handlers_.delete_in_tree) handlers_.delete_in_tree();
      if (watched == list_ && handlers_.delete_in_list) handlers_.delete_in_list();
      return false;
    }
    default:
      return false;
  }
}

}  // namespace deskpane
