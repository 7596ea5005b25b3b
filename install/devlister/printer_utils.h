#pragma once
// The spooler work of the printer set-up on CUPS: a driver is a CUPS model (driver_models.h),
// a printer is a CUPS printer whose description (printer-info) is the printer's name and whose
// device is our backend's port. Every failure is shown in a box ("Printer Utils") and returned.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace devlister {

using platform::com::HRESULT;

// The longest printer name, port and driver name, in bytes.
inline constexpr std::size_t kPrinterNameBytes = 255;
inline constexpr std::size_t kPortNameBytes = 51;

class CPrntrUtils {
 public:
  // Checks that CUPS offers the driver's model; the version and file names are not used.
  [[nodiscard]] HRESULT MAddPrinterDriver(std::uint32_t version, std::string_view driver, std::string_view driver_file,
                                          std::string_view data_file, std::string_view config_file);
  // A new printer of that name on the port, with the driver's model; enabled and accepting.
  // A printer of that name (description or queue) on our backend's port is adopted (enabled,
  // accepting, our policy); one on another device is refused. The print processor and the
  // comment have no counterpart in CUPS. `queue` is given the CUPS name of the printer made or
  // adopted.
  [[nodiscard]] HRESULT mAddPrinter(std::string_view name, std::string_view driver, std::string_view port,
                                    std::string_view processor, std::string_view comment, std::string& queue);
  // Deletes the printer of exactly that name; the driver's model stays CUPS's.
  [[nodiscard]] HRESULT RemovePrinterDriver(std::string_view name, std::string_view driver);
  HRESULT EnumPrinters();
  [[nodiscard]] HRESULT EnumPrintDrivers();

  [[nodiscard]] static HRESULT ShowPrinterUtilsError(std::string_view operation, HRESULT hr,
                                                     std::string_view detail = {});
};

}  // namespace devlister
