/*
 * Maps the names the installation uses to platform services. The spooler is fixed, while the SLP
 * client is looked up through the unit name its own installation keeps in the machine registry.
 * `invalid` lets callers tell a bad configured name from an absent one.
 */
#include "install/svcstopper/named_service.h"

#include <string>

#include "platform/registry/registry.h"

namespace svcstopper {
namespace reg = platform::registry;

namespace {

// A missing key or value gives nothing and leaves `invalid` untouched; only a value that
// service_of_unit rejects sets it.
std::optional<platform::service::Service> configured_slp_client(bool& invalid) {
  reg::RegKey key;
  std::string unit;
  if (reg::open_key(reg::RootKey::LocalMachine, kSlpKey, reg::Access::Read, key) != reg::Status::Ok ||
      key.get_string(kSlpUnitValue, unit) != reg::Status::Ok)
    return std::nullopt;
  auto service = platform::service::service_of_unit(unit);
  invalid = !service;
  return service;
}

}  // namespace

std::optional<platform::service::Service> service_named(std::string_view name, bool& invalid) {
  // Cleared first so a true left over from an earlier call is never reported for the spooler or an
  // unknown name.
  invalid = false;
  if (name == kSpooler) return platform::service::print_spooler();
  if (name == kSlpClient) return configured_slp_client(invalid);
  return std::nullopt;
}

}  // namespace svcstopper
