#include "install/drvplacer/drvplacer_task.h"

#include <cstdio>
#include <string>
#include <vector>

#include "install/devlister/prntr_utils_identity.h"
#include "platform/com/inprocess.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/private/monitor_port.h"

namespace drvplacer {
namespace {

namespace com = platform::com;

// The driver files of the PostScript driver; CUPS's model stands for them.
const std::vector<std::string> kDriverFiles = {"PSCRIPT5.DLL", "DEFPRTR2.PPD", "PS5UI.DLL"};

std::vector<std::string> arguments_of(const Request& request, std::uint32_t& method) {
  switch (request.mode) {
    case Mode::AddDriver:
      method = devlister::kMAddPrinterDriver;
      return {"3", kDriverName, kDriverFiles[0], kDriverFiles[1], kDriverFiles[2]};
    case Mode::AddPrinter:
      method = devlister::kMAddPrinter;
      return {request.printer, kDriverName, spoolcore::monitor_port::kPortName, kPrintProcessor, kComment};
    case Mode::RemoveBoth: method = devlister::kRemovePrinterDriver; return {request.printer, kDriverName};
    default: method = 0; return {};
  }
}

}  // namespace

int run_task(const Request& request) {
  com::HRESULT hr = com::S_OK;
  auto utils = com::create_inprocess_object(*com::Guid::parse(devlister::kPrntrUtils.clsid), hr);
  if (!utils) {
    platform::msgbox::show(
        {"Drvplacer:OnInitDlg()...",
         "Unable to create Printer Utils CoClass:" + com::error_message(hr) + " (" + com::hex(hr) + ")",
         platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok});
    return 1;
  }
  return run_task(request, *utils);
}

int run_task(const Request& request, com::Dispatch& printer_utils) {
  std::uint32_t method = 0;
  const std::vector<std::string> args = arguments_of(request, method);
  if (method == 0) return 0;  // DP, DD and no mode: nothing to do
  std::vector<std::string> results;
  // A failure was shown by the object itself.
  if (com::failed(printer_utils.invoke(method, args, results))) return 1;
  // The administrator prints to, and maps, the printer by the name CUPS gave it.
  if (request.mode == Mode::AddPrinter && !results.empty() && !results[0].empty())
    std::printf("Drvplacer: the printer \"%s\" is the CUPS printer %s.\n", request.printer.c_str(), results[0].c_str());
  return 0;
}

}  // namespace drvplacer
