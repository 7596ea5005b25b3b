#pragma once
// The services that Svcstopper switches, by the names the installation knows them by.
// "Spooler" is the print spooler. The SLP client service is outside the system; its unit
// name is configured by its own installation in the machine registry, as the REG_SZ value
// UnitName of System\CurrentControlSet\Services\SLP.

#include <optional>
#include <string>
#include <string_view>

#include "platform/service/service_units.h"

namespace svcstopper {

inline constexpr std::string_view kSpooler = "Spooler";
inline constexpr std::string_view kSlpClient = "Pellanor SLP Client";
inline constexpr std::string_view kSlpKey = "System\\CurrentControlSet\\Services\\SLP";
inline constexpr std::string_view kSlpUnitValue = "UnitName";

// Nothing when the name is unknown or, for the SLP client, when no unit is configured; a
// configured unit that is no plain unit name is nothing with `invalid` set.
[[nodiscard]] std::optional<platform::service::Service> service_named(std::string_view name, bool& invalid);

}  // namespace svcstopper
