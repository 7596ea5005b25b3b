/*
 * Builds the status window's wizard callbacks; each one captures the cache by reference, so the
 * cache must outlive the returned dialogs.
 */
#include "deskpane/app/program_dialogs.h"

#include "deskpane/port_wizard/port_wizard_dialog.h"
#include "deskpane/printer_wizard/printer_wizard_dialog.h"
#include "platform/msgbox/msgbox.h"

namespace deskpane {

StatusWindowDialogs program_dialogs(TcvnObjectMgr& cache) {
  StatusWindowDialogs dialogs;
  dialogs.port_wizard = [&cache] {
    TfrmWizard wizard(cache);
    return wizard.exec() == QDialog::Accepted;
  };
  // Opens the same wizard at its printer-name page, set to update the given queue; it returns true
  // only when the user accepts.
  dialogs.queue_wizard = [&cache](std::uint32_t queue) {
    TfrmWizard wizard(cache);
    wizard.set_start_page("Get VPrinter Name");
    wizard.set_queue_id_to_update(queue);
    return wizard.exec() == QDialog::Accepted;
  };
  dialogs.printer_wizard = [&cache] {
    QString error;
    std::vector<platform::spooler::PrinterInfo> printers = load_local_printers(error);
    // A load error is shown, but the wizard still opens with whatever printers were returned; its
    // result is not reported.
    if (!error.isEmpty()) {
      platform::msgbox::show(
          {"Pellanor", error.toStdString(), platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok});
    }
    TfrmPrinterWizard wizard(cache, std::move(printers));
    wizard.exec();
  };
  return dialogs;
}

}  // namespace deskpane
