#pragma once
// TfrmGenOptions, "Pellanor Options": automatic job deletion and the failure notification.
// The two deletion switches exclude each other, and the days apply only while neither is set.
// OK saves the deletion settings (when the store refuses them, the dialog says so and shows
// what is stored); the failure notification box acts on the status window's menu item at
// once, whichever way the dialog is closed.

#include <functional>

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace deskpane {

class TfrmGenOptions : public QDialog {
 public:
  TfrmGenOptions(bool failure_notification, std::function<void(bool)> set_failure_notification,
                 QWidget* parent = nullptr);

  QCheckBox* auto_delete() const { return cbAutoDelete_; }
  QCheckBox* count_delete() const { return cbJobCountDelete_; }
  QCheckBox* fail_notification() const { return cbFailNotification_; }
  QSpinBox* days() const { return updDays_; }
  QSpinBox* jobs() const { return updJobs_; }
  void btnOKClick();

 protected:
  [[nodiscard]] bool event(QEvent* event) override;

 private:
  void FormActivate();
  void show_stored();
  void cbAutoDeleteClick(QCheckBox* clicked);
  void enable_days(bool on);
  void enable_jobs(bool on);

  std::function<void(bool)> set_failure_notification_;
  QCheckBox* cbAutoDelete_ = nullptr;
  QCheckBox* cbJobCountDelete_ = nullptr;
  QCheckBox* cbFailNotification_ = nullptr;
  QSpinBox* updDays_ = nullptr;
  QSpinBox* updJobs_ = nullptr;
  QLabel* days_before_ = nullptr;
  QLabel* days_after_ = nullptr;
};

}  // namespace deskpane
