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

// The program only reads the files: it takes them as a copy (or, offered nothing else, a link),
// never as a move, which would let the source delete the user's originals. False when the drag
// offers neither.
bool take_as_copy(QDropEvent* drag) {
  const Qt::DropActions offered = drag->possibleActions();
  if (offered & Qt::CopyAction) {
    drag->setDropAction(Qt::CopyAction);
  } else if (offered & Qt::LinkAction) {
    drag->setDropAction(Qt::LinkAction);
  } else {
    return false;
  }
  drag->accept();
  return true;
}

std::vector<std::string> local_files(const QMimeData* data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

DropInput::DropInput(QTreeWidget* tree, QTreeView* list, DropInputHandlers handlers)
    : QObject(tree),
      tree_(tree),
      list_(list),
      tree_viewport_(tree->viewport()),
      list_viewport_(list->viewport()),
      handlers_(std::move(handlers)) {
  for (QTreeView* view : {static_cast<QTreeView*>(tree_), list_}) {
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
  }
}

// The queue under the point becomes the selected one. Where there is none the drop is refused
// at that point only: the drag goes on, and over a queue it is taken, however it came in.
bool DropInput::drag_over_tree(QDragMoveEvent* drag) {
  QTreeWidgetItem* node = tree_->itemAt(drag->position().toPoint());
  if (!node) {
    refuse_here(drag);
    return true;
  }
  if (!node->isSelected()) tree_->setCurrentItem(node);
  if (!take_as_copy(drag)) refuse_here(drag);
  return true;
}

// An entry is always taken when it carries files, so that the view is told of every later
// move; only the drop action says that nothing can be dropped here.
void DropInput::refuse_here(QDragMoveEvent* drag) {
  if (drag->type() == QEvent::DragEnter) {
    drag->accept();
    drag->setDropAction(Qt::IgnoreAction);
  } else {
    drag->ignore();
  }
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
      if (over_tree) return drag_over_tree(drag);
      if (tree_->selectedItems().isEmpty() || !take_as_copy(drag)) refuse_here(drag);
      return true;
    }
    case QEvent::Drop: {
      if (!over_tree && !over_list) return false;
      auto* drop = static_cast<QDropEvent*>(event);
      QTreeWidgetItem* node = over_tree ? tree_->itemAt(drop->position().toPoint()) : nullptr;
      const bool onto_queue = over_tree ? node != nullptr : !tree_->selectedItems().isEmpty();
      bool taken = onto_queue && has_local_files(drop->mimeData()) && take_as_copy(drop);
      if (taken) {
        if (node && !node->isSelected()) tree_->setCurrentItem(node);
        taken = handlers_.drop && handlers_.drop(local_files(drop->mimeData()));
      }
      // The source learns that nothing was taken (no file became a job): no action at all, so
      // that it neither counts the files as copied nor deletes them as moved.
      if (!taken) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
      }
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      QTreeView* view = watched == tree_ ? tree_ : (watched == list_ ? list_ : nullptr);
      if (!view) return false;
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (enter && view == list_ && key->modifiers() == Qt::NoModifier && handlers_.open_in_list) {
        handlers_.open_in_list();
        return true;
      }
      if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier && handlers_.menu_key) {
        handlers_.menu_key(view);
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease: {
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
      if (watched == tree_ && handlers_.delete_in_tree) handlers_.delete_in_tree();
      if (watched == list_ && handlers_.delete_in_list) handlers_.delete_in_list();
      return false;
    }
    default: return false;
  }
}

}  // namespace deskpane
