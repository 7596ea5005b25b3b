#pragma once
// TfrmVPRename, "Rename VP Port": edits a queue's name in the cache. OK sets a non-empty name
// (the queue is marked only when the name changes); the caller applies. The dialog is placed
// once, at the screen position the caller gives.

#include <QDialog>
#include <QPoint>

class QLineEdit;

namespace deskpane {

class TcvnQueue;

class TfrmVPRename : public QDialog {
 public:
  TfrmVPRename(TcvnQueue& queue, QPoint screen_position, QWidget* parent = nullptr);

  QLineEdit* name_edit() const { return edtVPName_; }
  void btnOkClick();

 protected:
  [[nodiscard]] bool event(QEvent* event) override;

 private:
  TcvnQueue& queue_;
  QLineEdit* edtVPName_ = nullptr;
};

}  // namespace deskpane
