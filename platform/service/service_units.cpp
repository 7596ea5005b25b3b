/*
 * Builds the Service descriptions that the service managers are given: a fixed one for the print
 * spooler, and one for a single systemd unit named in configuration. service_of_unit strips an
 * optional ".service" suffix and refuses any name that is not plain. It then uses the bare name as
 * the SysV name and, with the suffix, as the only unit to stop and start.
 */
#include "platform/service/service_units.h"

#include <algorithm>

namespace platform::service {
namespace {

constexpr std::string_view kServiceSuffix = ".service";
constexpr std::size_t kMaxUnitName = 255;  // systemd's limit

bool plain_unit_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_.@:-").find(c) != std::string_view::npos;
}

}  // namespace

Service print_spooler() {
  return {"cups", {"cups.service", "cups.socket", "cups.path"}, {"cups.socket", "cups.path", "cups.service"}};
}

std::optional<Service> service_of_unit(std::string_view unit) {
  // Example: "slpd.service" and "slpd" both give "slpd"; ".service" alone leaves an empty name,
  // which is refused below.
  std::string_view name = unit.ends_with(kServiceSuffix) ? unit.substr(0, unit.size() - kServiceSuffix.size()) : unit;
  // The limit counts the suffix: 250 characters plus ".service" is 258, over 255.
  if (name.empty() || name.front() == '-' || name.front() == '.' ||
      name.size() + kServiceSuffix.size() > kMaxUnitName ||
      !std::all_of(name.begin(), name.end(), plain_unit_character))
    return std::nullopt;
  std::string full = std::string(name) + std::string(kServiceSuffix);
  return Service{std::string(name), {full}, {full}};
}

}  // namespace platform::service
