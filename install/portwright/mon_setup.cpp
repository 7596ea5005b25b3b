/*
 * MonSetup::invoke checks the argument count for the dispatch id, then hands the call to a fresh
 * CMonUtils. Each method reads only its first one or two arguments.
 */
#include "install/portwright/mon_setup.h"

#include <array>

#include "install/portwright/mon_utils.h"

namespace portwright {
namespace {

namespace com = platform::com;

// The index is the dispatch id and entry 0 is unused. For example, kAddTcpPort (5) needs 7
// arguments but reads only the port.
constexpr std::array<std::size_t, 7> kArgumentCounts = {0, 2, 3, 1, 2, 7, 3};

// EnumClean runs first and removes a monitor that no printer uses. A failure there stops the
// install.
com::HRESULT hookport_clean(const std::vector<std::string>& a) {
  CMonUtils utils;
  if (com::HRESULT hr = utils.EnumClean(a[0]); com::failed(hr)) return hr;
  return utils.InstallMonitor(a[0], a[1]);
}

}  // namespace

com::HRESULT MonSetup::invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                              std::vector<std::string>& results) {
  results.clear();
  // An unknown id or a wrong count returns here, before any argument is indexed.
  if (const com::HRESULT checked = com::check_dispatch_call(kArgumentCounts, dispid, args.size()); checked != com::S_OK)
    return checked;
  CMonUtils utils;
  switch (dispid) {
    case kHookportClean: return hookport_clean(args);
    case kAddPortNmDlg: return utils.ReplacePort(args[0], args[1]);
    case kDelMon: return utils.RemoveMonitor(args[0]);
    case kDelPort: return utils.DeletePortNm(args[0]);
    case kAddTcpPort: return utils.AddPortTcp(args[0]);
    default: return utils.CleanupPortAndMonitor(args[0], args[1]);
  }
}

}  // namespace portwright
