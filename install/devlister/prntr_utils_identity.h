#pragma once
// Who cPrntrUtils is, for its library and for its callers: its class and ProgIDs, the
// dispatch ids of IcPrntrUtils, and the type library. Header only.

#include <cstdint>

#include "platform/com/class_registration.h"

namespace devlister {

enum PrntrUtilsMethod : std::uint32_t {
  kAddPrinter = 1,           // handle, server name, record
  kEnumPrinters = 2,
  kEnumPrintProcessors = 3,
  kEnumPrintDrivers = 4,
  kMAddPrinterDriver = 5,    // version, driver name, driver file, data file, configuration file
  kmAddPrinter = 6,          // printer name, driver name, port name, print processor, comment
  kEnumDataTypes = 7,        // print processor
  kRemovePrinterDriver = 8,  // printer name, driver name
};

// The library's path is filled in at registration.
inline platform::com::ClassEntry prntr_utils_class() {
  platform::com::ClassEntry entry;
  entry.clsid = *platform::com::Guid::parse("{D6686956-3837-11D3-8405-00A0C9E3CFC3}");
  entry.description = "cPrntrUtils Class";
  entry.prog_id = "Devlister.cPrntrUtils.1";
  entry.version_independent_prog_id = "Devlister.cPrntrUtils";
  entry.threading_model = "both";
  return entry;
}

inline platform::com::TypeLibraryEntry devlister_type_library() {
  platform::com::TypeLibraryEntry library;
  library.libid = *platform::com::Guid::parse("{86FCFC6D-C8B0-41DB-9682-C7E6C439D12E}");
  library.description = "Devlister 1.0 Type Library";
  library.interfaces = {{*platform::com::Guid::parse("{D6686955-3837-11D3-8405-00A0C9E3CFC3}"), "IcPrntrUtils"}};
  return library;
}

}  // namespace devlister
