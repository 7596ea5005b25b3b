#pragma once
// The spooler work of the monitor set-up on CUPS. A monitor is a library recorded in the
// machine registry (monitor_registry.h) together with the CUPS backend that hosts it; its
// ports are those its own function table lists; a printer is on a port when its device URI is
// "<backend>:/<port>". Every failure is shown in a box ("Monitor Install") and returned.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace portwright {

using platform::com::HRESULT;

class CMonUtils {
 public:
  // Removes the installed monitor of exactly that name, if there is one and no printer prints
  // through it (or may: printers that cannot be listed keep it).
  [[nodiscard]] HRESULT EnumClean(std::string_view monitor);
  // Records the monitor with its library and copies its backend into CUPS; a monitor of that
  // name that printers use is replaced in place.
  [[nodiscard]] HRESULT InstallMonitor(std::string_view monitor, const std::filesystem::path& library);
  // Deletes the ports of that name, then asks the monitor to add its port; printers that a
  // removal of the port stopped print again.
  [[nodiscard]] HRESULT ReplacePort(std::string_view port, std::string_view monitor);
  // Removes the monitor and its backend; refused while a printer still uses its backend.
  [[nodiscard]] HRESULT RemoveMonitor(std::string_view monitor);
  HRESULT DeletePortNm(std::string_view port);
  // Deletes the ports of that name and adds none.
  [[nodiscard]] HRESULT AddPortTcp(std::string_view port);
  // Every printer on the port gets back the device (and policy) it had, or is stopped and rejects jobs
  // with the reason (also when its earlier device is refused, which is still a failure); a
  // failure with one printer does not stop the others.
  [[nodiscard]] HRESULT CleanAllPrintersOffPortNm(std::string_view port);
  HRESULT CleanupPortAndMonitor(std::string_view port, std::string_view monitor);

  [[nodiscard]] static HRESULT ShowMonUtilsError(std::string_view operation, HRESULT hr, std::string_view detail = {});
};

// How the reasons of printers that a removal of the port stopped begin: adding the port again
// starts them.
inline constexpr std::string_view kRemovedReasonStart = "Removed from the Pellanor port";
// The reason a printer without a known earlier device is left stopped with.
inline constexpr std::string_view kUnboundReason =
    "Removed from the Pellanor port and no earlier device is known: choose a device for this printer.";

}  // namespace portwright
