#pragma once
// TfrmWizard, "Pellanor Virtual Printer Port Wizard": adds a queue or changes one, with its
// destinations in trying order and their protocol options, or a dynamic queue's options. The
// pages and their Back targets come from kWizardPages. exec() gives 1 after Finish (the
// changes are written) and 2 after Cancel, Escape or closing (nothing is written, and the
// cache is reloaded as the store holds it).

#include <functional>
#include <memory>

#include <QDialog>
#include <QString>

#include "deskpane/port_wizard/option_grid.h"
#include "deskpane/port_wizard/port_wizard_model.h"
#include "deskpane/port_wizard/wizard_pages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeWidget;

namespace deskpane {

class TfrmWizard : public QDialog {
 public:
  explicit TfrmWizard(TcvnObjectMgr& cache, QWidget* parent = nullptr);

  // Starting on "Get VPrinter Name" for the queue of that name.
  void set_start_page(const QString& caption) { start_page_ = caption; }
  void set_queue_to_update(const QString& name) { queue_to_update_ = name; }
  // The same by the queue's id, for callers that know which of two equal names they mean.
  void set_queue_id_to_update(std::uint32_t id) { queue_id_to_update_ = id; }
  // Warning boxes go here; a message box owned by the wizard unless a test replaces it.
  std::function<void(const QString& text, const QString& caption)> warn;

  WizardPage page() const;
  PortWizardModel& model() { return model_; }
  void next();
  void back();
  void reject() override;  // Cancel, Escape and the window's close

  // Controls, for tests and screenshots.
  QRadioButton* btnAddVPrinter = nullptr;
  QRadioButton* btnUpdateVPrinter = nullptr;
  QListWidget* lstVPrinters = nullptr;
  QLineEdit* edtVPrinterName = nullptr;
  QLineEdit* edtHostAddress = nullptr;
  QLineEdit* edtHostPort = nullptr;
  QComboBox* cbxHostProtocol = nullptr;
  QPushButton* btnAddHost = nullptr;
  QTreeWidget* lvwHosts = nullptr;
  QToolButton* btnMoveUp = nullptr;
  QToolButton* btnMoveDn = nullptr;
  QToolButton* btnDeleteHost = nullptr;
  QCheckBox* cbxMulticast = nullptr;
  QTreeWidget* lvwHostSetup = nullptr;
  QTableView* grdProtNV = nullptr;
  QTableView* grdProtOpt = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* build_start_page();
  QWidget* build_update_or_add_page();
  QWidget* build_name_page();
  QWidget* build_hosts_page();
  QWidget* build_host_info_page();
  QWidget* build_slp_page();
  QTableView* build_grid(OptionGridModel* model);
  void FormShow();
  void show_page(WizardPage page);
  void page_entered(WizardPage page);
  void take_queue_up();
  void fill_queue_list();
  void fill_protocols();
  void fill_hosts();
  void fill_host_setup();
  void OnChangeAddUpdate();
  void OnHostInfoChange(bool protocol_changed);
  void btnAddHostClick();
  void lvwHostsChange();
  void move_selected(int step);
  void delete_selected();
  void lvwHostSetupChange();
  void finish();
  void clear_grids();

  PortWizardModel model_;
  QStackedWidget* nbkMain_ = nullptr;
  OptionGridModel* nv_model_ = nullptr;
  OptionGridModel* opt_model_ = nullptr;
  QString start_page_;
  QString queue_to_update_;
  std::uint32_t queue_id_to_update_ = 0;
  bool port_typed_ = false;  // the port field holds what the user typed, not a protocol's default
};

}  // namespace deskpane
