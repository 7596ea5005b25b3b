// The status window's menus. Export, import and the wizards run their own dialogs under the
// wizard latch; the job actions connect their own entries.

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

#include "deskpane/config_transfer/transfer_dialogs.h"
#include "deskpane/status_window/job_table_model.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {
namespace {

// Adds an entry that starts disabled unless asked otherwise; the object name is the key by which
// lvwJobsChange and SaveSettings later look the entry up through action(name), so it must match
// those strings exactly.
QAction* item(QMenu* menu, const char* object_name, const QString& caption, bool enabled = false) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(object_name);
  action->setEnabled(enabled);
  return action;
}

// A checkable entry is always enabled here; its starting check state comes from the caller.
QAction* check_item(QMenu* menu, const char* object_name, const QString& caption, bool checked) {
  QAction* action = item(menu, object_name, caption, true);
  action->setCheckable(true);
  action->setChecked(checked);
  return action;
}

}  // namespace

// Builds the menu bar, then both popups, and only then the job actions, so every named entry
// exists by the time they are connected.
void TfrmQSAStatus::build_menus() {
  QMenu* file = menuBar()->addMenu("&File");
  // Both hold the wizard latch: an import reloads the cache, which no open form may be using.
  connect(item(file, "mniFileImport", "&Import Configuration", true), &QAction::triggered, this, [this] {
    // A failed or cancelled import returns early and leaves the cache and the queue tree as they
    // were.
    messages_.open_wizard_once([this] {
      if (!import_configuration(dialog_prompts(this))) return;
      // The cache is reloaded before the tree is refilled, because FillQueueTree reads the queues
      // from the cache; the selected queue stays selected if it still exists.
      cache_.Reload();
      FillQueueTree();
    });
  });
  connect(item(file, "mniFileExport", "&Export Configuration", true), &QAction::triggered, this,
          [this] { messages_.open_wizard_once([this] { export_configuration(cache_, dialog_prompts(this)); }); });
  file->addSeparator();
  connect(item(file, "mniFileClose", "&Close", true), &QAction::triggered, this, [this] { close(); });

  QMenu* printers = menuBar()->addMenu("&Printers");
  // Enabled only when a port wizard callable is set; otherwise it stays greyed and the handler can
  // never run.
  connect(item(printers, "mniPrintersAdd", "&Add or Update Virtual Printer Port", bool(dialogs_.port_wizard)),
          &QAction::triggered, this, [this] { messages_.open_wizard_once([this] { messages_.run_port_wizard(); }); });
  // Rename, Delete and Options get no handler here and stay disabled.
  item(printers, "mniRenameVPP", "&Rename Virtual Printer Port");
  // The printer wizard callable is handed straight to the latch, which runs it.
  connect(item(printers, "mniPrintersSetup", "&Setup Printer", bool(dialogs_.printer_wizard)), &QAction::triggered,
          this, [this] { messages_.open_wizard_once(dialogs_.printer_wizard); });
  item(printers, "mniPrinterDelete", "&Delete Virtual Printer Port");
  printers->addSeparator();
  item(printers, "mniPrintersOptions", "&Options");

  QMenu* document = menuBar()->addMenu("&Document");
  // The document entries start disabled; lvwJobsChange enables them to match the job selection.
  item(document, "mniDocCancel", "&Cancel");
  item(document, "mniDocDelete", "&Delete");
  item(document, "mniDocReprint", "&Reprint");
  document->addSeparator();
  item(document, "mniDocProperties", "&Properties...");

  QMenu* view = menuBar()->addMenu("&View");
  connect(check_item(view, "mniViewToolbar", "&Toolbar", true), &QAction::triggered, this,
          [this](bool on) { set_toolbar_visible(on); });
  connect(check_item(view, "mniViewStatusBar", "&Status Bar", true), &QAction::triggered, this,
          [this](bool on) { set_status_bar_visible(on); });
  // check_item enables the entry, so it is disabled again here: it shows unchecked and cannot be
  // toggled.
  QAction* failure = check_item(view, "mniFailureNotification", "&Failure Notification", false);
  failure->setEnabled(false);

  QMenu* help = menuBar()->addMenu("&Help");
  item(help, "mniHelpContents", "&Contents");
  help->addSeparator();
  item(help, "mniHelpAbout", "&About...");

  popListView_ = build_list_popup();
  popGeneric_ = build_generic_popup();
  connect_job_actions();
}

QMenu* TfrmQSAStatus::build_list_popup() {
  auto* menu = new QMenu(this);
  menu->setObjectName("popListView");
  item(menu, "mniPopCancel", "&Cancel ");
  item(menu, "mniPopDelete", "&Delete");
  item(menu, "mniPopReprint", "&Reprint");
  menu->addSeparator();
  QAction* properties = item(menu, "mniPopProperties", "&Properties...");
  // Marks Properties as the popup's default entry.
  menu->setDefaultAction(properties);
  return menu;
}

QMenu* TfrmQSAStatus::build_generic_popup() {
  auto* menu = new QMenu(this);
  menu->setObjectName("popGeneric");
  QMenu* view = menu->addMenu("&View");
  // These View entries are separate actions from the main View menu's, so their check states are
  // stored on their own in SaveSettings.
  connect(check_item(view, "mniPopGenVT", "&Toolbar", true), &QAction::triggered, this,
          [this](bool on) { set_toolbar_visible(on); });
  connect(check_item(view, "mniPopGenVS", "&Status Bar", true), &QAction::triggered, this,
          [this](bool on) { set_status_bar_visible(on); });
  menu->addSeparator();
  item(menu, "mniUpdate", "&Update...");
  item(menu, "mniPopRename", "&Rename");
  item(menu, "mniPopPrinterDelete", "&Delete");
  item(menu, "mniPopAbout", "&About...");
  return menu;
}

// The job commands only over the job list with jobs selected; everywhere else the window's
// own commands.
void TfrmQSAStatus::show_popup(const QPoint& where, bool over_jobs) {
  // A right click over the job list with nothing selected gets the generic popup, not the job
  // popup.
  const bool job_menu = over_jobs && selected_job_count() > 0;
  (job_menu ? popListView_ : popGeneric_)->popup(where);
}

// Counts whole selected rows, not selected cells.
int TfrmQSAStatus::selected_job_count() const {
  return static_cast<int>(lvwJobs_->selectionModel()->selectedRows().size());
}

// Which job entries a selection allows. Cancel needs a selected job that has not finished:
// a finished job keeps its outcome, so the command would do nothing.
void TfrmQSAStatus::lvwJobsChange() {
  const QModelIndexList rows = lvwJobs_->selectionModel()->selectedRows();
  // For example, with one finished and one unfinished job selected: one is false, some and
  // cancellable are true, so Properties is disabled while Cancel, Delete and Reprint are enabled.
  const bool one = rows.size() == 1;
  const bool some = !rows.isEmpty();
  const bool cancellable =
      std::any_of(rows.begin(), rows.end(), [this](const QModelIndex& row) { return !jobs_->row(row.row()).finished; });
  for (const char* name : {"mniDocProperties", "mniPopProperties"}) action(name)->setEnabled(one);
  btnDocProperties_->setEnabled(one);
  for (const char* name : {"mniDocCancel", "mniPopCancel"}) action(name)->setEnabled(cancellable);
  btnDocCancel_->setEnabled(cancellable);
  for (const char* name : {"mniDocDelete", "mniDocReprint", "mniPopDelete", "mniPopReprint"}) {
    action(name)->setEnabled(some);
  }
  for (QToolButton* button : {btnDocDelete_, btnDocReprint_}) button->setEnabled(some);
}

}  // namespace deskpane
