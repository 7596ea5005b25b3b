#pragma once
// Who MonSetup is, for its library and for its callers: the dispatch ids of IMonSetup,
// and its class and type library as registration writes them. Header only.

#include <cstdint>

#include "program_frame/library_class.h"

namespace portwright {

enum MonSetupMethod : std::uint32_t {
  kHookportClean = 1,             // monitor name, library path
  kAddPortNmDlg = 2,              // port name, monitor name, window
  kDelMon = 3,                    // monitor name
  kDelPort = 4,                   // port name, window
  kAddTcpPort = 5,                // port, window, monitor, protocol, address, queue, port number
  kCleanupDeletePortMonitor = 6,  // port name, monitor name, window
};

inline constexpr program_frame::LibraryClass kMonSetup{"Portwright",
                                                       "MonSetup",
                                                       "{72E5DA4E-FBF2-11D3-8408-00A0C9E3CFC3}",
                                                       "IMonSetup",
                                                       "{72E5DA4D-FBF2-11D3-8408-00A0C9E3CFC3}",
                                                       "{72E5DA41-FBF2-11D3-8408-00A0C9E3CFC3}"};

}  // namespace portwright
