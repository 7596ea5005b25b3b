#pragma once
// Who MonSetup is, for its library and for its callers: its class and ProgIDs, the dispatch
// ids of IMonSetup, and the type library. Header only.

#include <cstdint>

#include "platform/com/class_registration.h"

namespace portwright {

enum MonSetupMethod : std::uint32_t {
  kHookportClean = 1,             // monitor name, library path
  kAddPortNmDlg = 2,              // port name, monitor name, window
  kDelMon = 3,                    // monitor name
  kDelPort = 4,                   // port name, window
  kAddTcpPort = 5,                // port, window, monitor, protocol, address, queue, port number
  kCleanupDeletePortMonitor = 6,  // port name, monitor name, window
};

// The library's path is filled in at registration.
inline platform::com::ClassEntry mon_setup_class() {
  platform::com::ClassEntry entry;
  entry.clsid = *platform::com::Guid::parse("{72E5DA4E-FBF2-11D3-8408-00A0C9E3CFC3}");
  entry.description = "MonSetup Class";
  entry.prog_id = "Portwright.MonSetup.1";
  entry.version_independent_prog_id = "Portwright.MonSetup";
  entry.threading_model = "both";
  return entry;
}

inline platform::com::TypeLibraryEntry portwright_type_library() {
  platform::com::TypeLibraryEntry library;
  library.libid = *platform::com::Guid::parse("{72E5DA41-FBF2-11D3-8408-00A0C9E3CFC3}");
  library.description = "Portwright 1.0 Type Library";
  library.interfaces = {{*platform::com::Guid::parse("{72E5DA4D-FBF2-11D3-8408-00A0C9E3CFC3}"), "IMonSetup"}};
  return library;
}

}  // namespace portwright
