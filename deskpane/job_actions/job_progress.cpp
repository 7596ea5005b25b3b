#include "deskpane/job_actions/job_progress.h"

#include <QProgressDialog>

namespace deskpane {
namespace {

constexpr int kShownAfterMilliseconds = 400;

}  // namespace

JobProgressDialog::JobProgressDialog(QWidget* parent, const QString& label)
    : dialog_(std::make_unique<QProgressDialog>(label, "&Stop", 0, 1, parent)) {
  dialog_->setObjectName("dlgJobProgress");
  dialog_->setWindowTitle("Pellanor");
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setMinimumDuration(kShownAfterMilliseconds);
  dialog_->setAutoReset(false);
  dialog_->setValue(0);
}

JobProgressDialog::~JobProgressDialog() = default;

JobProgress JobProgressDialog::progress() {
  return [this](std::size_t done, std::size_t total) { return step(done, total); };
}

// A window-modal dialog lets the window's events run at each step: it repaints and the user
// can press Stop, but cannot start another command on the jobs meanwhile.
bool JobProgressDialog::step(std::size_t done, std::size_t total) {
  if (dialog_->maximum() != static_cast<int>(total)) dialog_->setMaximum(static_cast<int>(total));
  dialog_->setValue(static_cast<int>(done));
  return !dialog_->wasCanceled();
}

}  // namespace deskpane
