#include "install/hookport/hookport_task.h"

#include <string>
#include <vector>

#include "install/hookport/monitor_location.h"
#include "install/portwright/mon_setup_identity.h"
#include "install/portwright/policy_check.h"
#include "platform/com/inprocess.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/private/monitor_port.h"

namespace hookport {
namespace {

namespace com = platform::com;

int fail(const std::string& operation, const std::string& reason) {
  platform::msgbox::show({"Monitor Install", "TestDlg::" + operation + " Error: " + reason,
                          platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok});
  return 1;
}

// The scheduler was just told to read cupsd.conf again (the installation's policy may be new):
// one that has not, after a while, cannot take printers on the port, and the administrator is
// told what to run. The port itself is set up either way.
void warn_unless_policy_loaded() {
  constexpr int kReloadWaitMs = 5000;
  const std::string cause = portwright::policy_not_loaded(kReloadWaitMs);
  if (cause.empty()) return;
  platform::msgbox::show(
      {"Monitor Install",
       "TestDlg::AddPortNmDlg() Warning: " + cause + "; until then CUPS refuses printers on the port.",
       platform::msgbox::Icon::Warning, platform::msgbox::Buttons::Ok});
}

// The method's failure was shown by the object itself.
int outcome(com::HRESULT hr) { return com::succeeded(hr) ? 0 : 1; }

int install(com::Dispatch& mon_setup) {
  std::string error;
  auto library = monitor_library(error);
  if (!library) return fail("InstallMonitor()", error);
  std::vector<std::string> results;
  if (int code = outcome(mon_setup.invoke(portwright::kHookportClean,
                                          {spoolcore::monitor_port::kMonitorName, library->string()}, results)))
    return code;
  if (int code = outcome(
          mon_setup.invoke(portwright::kAddPortNmDlg,
                           {spoolcore::monitor_port::kPortName, spoolcore::monitor_port::kMonitorName, "0"}, results)))
    return code;
  warn_unless_policy_loaded();
  return 0;
}

int remove(com::Dispatch& mon_setup) {
  std::vector<std::string> results;
  return outcome(mon_setup.invoke(portwright::kCleanupDeletePortMonitor,
                                  {stored_port_name(), spoolcore::monitor_port::kMonitorName, "0"}, results));
}

}  // namespace

int run_task(Mode mode) {
  com::HRESULT hr = com::S_OK;
  auto mon_setup = com::create_inprocess_object(*com::Guid::parse(portwright::kMonSetup.clsid), hr);
  if (!mon_setup) return fail("m_IMonSetup.CreateInstance()", com::error_message(hr) + " (" + com::hex(hr) + ")");
  return run_task(mode, *mon_setup);
}

int run_task(Mode mode, com::Dispatch& mon_setup) {
  switch (mode) {
    case Mode::Install: return install(mon_setup);
    case Mode::Remove: return remove(mon_setup);
    default: return 0;
  }
}

}  // namespace hookport
