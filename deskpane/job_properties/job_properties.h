#pragma once
// TfrmJobProps, "Properties": one job's name, state, times, user, computer, file, queue and
// printing host, and its status history as a tree grouped by host. Modeless; several may be
// open; each frees itself when closed. It changes nothing.

#include <cstdint>

#include <QDialog>

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace deskpane {

class TcvnObjectMgr;

class TfrmJobProps : public QDialog {
 public:
  TfrmJobProps(TcvnObjectMgr& cache, std::uint32_t job, QWidget* parent = nullptr);

  // Fills both pages; called when shown.
  void FormShow();
  void rebuild_status_tree();

  QTreeWidget* status_tree() const { return tvwStatus_; }
  QCheckBox* show_information() const { return cbxShowInformation_; }
  QCheckBox* show_diagnostic() const { return cbxShowDiagnostic_; }
  QString label_text(const char* object_name) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* build_general_page();
  QWidget* build_status_page();
  void fill_general_page();
  void btnOkClick();

  TcvnObjectMgr& cache_;
  std::uint32_t job_;
  QTreeWidget* tvwStatus_ = nullptr;
  QCheckBox* cbxShowInformation_ = nullptr;
  QCheckBox* cbxShowDiagnostic_ = nullptr;
};

}  // namespace deskpane
