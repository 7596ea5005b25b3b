#pragma once
// The status window's drag and drop of local files and its keys, on the queue tree and the job
// list: Delete; Return on a job; Shift+F10 (as the Menu key) for the pop-up menu. A drag over
// the tree selects the queue under it (none: nothing can be dropped there); over the list the
// selected queue takes the drop. However a drag comes in, a drop over a queue is taken, always
// as a copy.

#include <functional>
#include <string>
#include <vector>

#include <QObject>

class QDragMoveEvent;
class QTreeView;
class QTreeWidget;

namespace deskpane {

struct DropInputHandlers {
  // True when something of the drop was taken.
  std::function<bool(const std::vector<std::string>&)> drop;
  std::function<void()> delete_in_tree;
  std::function<void()> delete_in_list;
  std::function<void()> open_in_list;
  // The view's pop-up menu at its current item, asked for with the keyboard.
  std::function<void(QTreeView* view)> menu_key;
};

class DropInput : public QObject {
 public:
  DropInput(QTreeWidget* tree, QTreeView* list, DropInputHandlers handlers);

 protected:
  [[nodiscard]] bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] bool drag_over_tree(QDragMoveEvent* drag);
  static void refuse_here(QDragMoveEvent* drag);

  QTreeWidget* tree_;
  QTreeView* list_;
  // Kept, not asked for: the filter also sees the events of views being destroyed.
  QObject* tree_viewport_;
  QObject* list_viewport_;
  DropInputHandlers handlers_;
};

}  // namespace deskpane
