#pragma once
// The sign of life of a long job command (cancel or delete of many jobs): a progress dialog
// over the window that appears once the work takes longer than a moment. Its "Stop" button ends
// the work after the job in hand; the jobs done so far stay done.

#include <cstddef>
#include <memory>

#include <QString>

#include "deskpane/job_actions/job_commands.h"

class QProgressDialog;
class QWidget;

namespace deskpane {

class JobProgressDialog {
 public:
  JobProgressDialog(QWidget* parent, const QString& label);
  ~JobProgressDialog();
  JobProgressDialog(const JobProgressDialog&) = delete;
  JobProgressDialog& operator=(const JobProgressDialog&) = delete;

  // Hand this to the command; it keeps the dialog up to date and tells it to go on.
  JobProgress progress();
  QProgressDialog* dialog() const { return dialog_.get(); }

 private:
  [[nodiscard]] bool step(std::size_t done, std::size_t total);

  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace deskpane
