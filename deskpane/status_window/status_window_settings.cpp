// The window's settings: restored when it is created, stored when it is closed or destroyed.

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "deskpane/gen_funcs/gen_funcs.h"
#include "deskpane/status_window/form_settings.h"
#include "deskpane/status_window/status_window.h"

namespace deskpane {
namespace {

const char* const kFormName = "frmQSAStatus";

}  // namespace

void TfrmQSAStatus::SaveSettings() const {
  const FormSettings settings(kFormName);
  const QRect frame = geometry();
  settings.set_number("Left", frame.left());
  settings.set_number("Top", frame.top());
  settings.set_number("Width", frame.width());
  settings.set_number("Height", frame.height());
  settings.set_number("tvwQueues.Width", tvwQueues_->width());
  settings.set_number("pnlQueues.Width", pnlQueues_->width());
  settings.set_number("mniViewStatusBar.Checked", action("mniViewStatusBar")->isChecked());
  settings.set_number("mniViewToolbar.Checked", action("mniViewToolbar")->isChecked());
  settings.set_number("pnlToolbar.Visible", !pnlToolbar_->isHidden());
  settings.set_number("stsMain.Visible", !statusBar()->isHidden());
  settings.set_number("mniPopGenVS.Checked", action("mniPopGenVS")->isChecked());
  settings.set_number("mniPopGenVT.Checked", action("mniPopGenVT")->isChecked());
  std::vector<std::string> widths;
  for (int column = 0; column < lvwJobs_->columnCount(); ++column) {
    widths.push_back(std::to_string(lvwJobs_->columnWidth(column)));
  }
  settings.set_texts("List Column Widths", widths);
}

void TfrmQSAStatus::RestoreSettings() {
  const FormSettings settings(kFormName);
  const auto left = settings.number("Left");
  const auto top = settings.number("Top");
  const auto width = settings.number("Width");
  const auto height = settings.number("Height");
  if (left && top && width && height && *width > 0 && *height > 0) setGeometry(*left, *top, *width, *height);
  if (const auto queues = settings.number("pnlQueues.Width"); queues && *queues > 0) {
    splitter_->setSizes({*queues, std::max(100, this->width() - *queues)});
    panel0_->setMinimumWidth(*queues);
  }
  if (const auto toolbar = settings.number("mniViewToolbar.Checked")) SetToolbarVisible(*toolbar != 0);
  if (const auto status = settings.number("mniViewStatusBar.Checked")) SetStatusBarVisible(*status != 0);
  if (const auto widths = settings.texts("List Column Widths")) {
    for (std::size_t column = 0; column < widths->size(); ++column) {
      std::int32_t value = 0;
      if (column < static_cast<std::size_t>(lvwJobs_->columnCount()) && try_str_to_int_rounded((*widths)[column], value) &&
          value >= 0) {
        lvwJobs_->setColumnWidth(static_cast<int>(column), value);
      }
    }
  }
}

}  // namespace deskpane
