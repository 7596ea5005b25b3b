/*
 * A small editor for one queue's name. The constructor builds a label, a line edit and OK and
 * Cancel buttons, fills the edit from the queue and moves the dialog to the given position. OK
 * writes the text back through SetName and then accepts; Cancel only rejects.
 */
#include "deskpane/options/rename_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "deskpane/cache/cached_objects.h"
#include "deskpane/dialogs/frame_on_screen.h"

namespace deskpane {

TfrmVPRename::TfrmVPRename(TcvnQueue& queue, QPoint screen_position, QWidget* parent) : QDialog(parent), queue_(queue) {
  setObjectName("frmVPRename");
  keep_frame_on_screen(*this);
  setWindowTitle("Rename VP Port");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please edit the Virtual Printer Port name", this));
  edtVPName_ = new QLineEdit(this);
  edtVPName_->setObjectName("edtVPName");
  layout->addWidget(edtVPName_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  layout->addWidget(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  edtVPName_->setText(QString::fromStdString(queue_.Name));
  move(screen_position);
}

bool TfrmVPRename::event(QEvent* event) {
  // QLineEdit::setText clears isModified, so only the user's typing sets it. Text the user has
  // typed therefore survives the window losing and regaining activation, while an untouched field
  // picks up the queue's current name.
  if (event->type() == QEvent::WindowActivate && !edtVPName_->isModified()) {
    edtVPName_->setText(QString::fromStdString(queue_.Name));
  }
  return QDialog::event(event);
}

// An empty name leaves the queue's name as it is.
void TfrmVPRename::btnOkClick() {
  const std::string name = edtVPName_->text().toStdString();
  if (!name.empty()) queue_.SetName(name);
  accept();
}

}  // namespace deskpane
