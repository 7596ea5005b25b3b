#pragma once
// Who cPrntrUtils is, for its library and for its callers: the dispatch ids of IcPrntrUtils,
// and its class and type library as registration writes them. Header only.

#include <cstdint>

#include "program_frame/library_class.h"

namespace devlister {

enum PrntrUtilsMethod : std::uint32_t {
  kAddPrinter = 1,  // handle, server name, record
  kEnumPrinters = 2,
  kEnumPrintProcessors = 3,
  kEnumPrintDrivers = 4,
  kMAddPrinterDriver = 5,    // version, driver name, driver file, data file, configuration file
  kMAddPrinter = 6,          // printer name, driver name, port name, print processor, comment; the CUPS name
  kEnumDataTypes = 7,        // print processor
  kRemovePrinterDriver = 8,  // printer name, driver name
};

inline constexpr program_frame::LibraryClass kPrntrUtils{"Devlister",
                                                         "cPrntrUtils",
                                                         "{D6686956-3837-11D3-8405-00A0C9E3CFC3}",
                                                         "IcPrntrUtils",
                                                         "{D6686955-3837-11D3-8405-00A0C9E3CFC3}",
                                                         "{86FCFC6D-C8B0-41DB-9682-C7E6C439D12E}"};

}  // namespace devlister
