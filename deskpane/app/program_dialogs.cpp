#include "deskpane/app/program_dialogs.h"

#include "deskpane/port_wizard/port_wizard_dialog.h"

namespace deskpane {

StatusWindowDialogs program_dialogs(TcvnObjectMgr& cache) {
  StatusWindowDialogs dialogs;
  dialogs.port_wizard = [&cache] {
    TfrmWizard wizard(cache);
    return wizard.exec() == QDialog::Accepted;
  };
  return dialogs;
}

}  // namespace deskpane
