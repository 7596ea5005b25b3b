/*
 * Finds the two values Hookport passes to MonSetup. monitor_library uses the stored installation
 * folder, or else the running module's folder, refuses any relative folder, and appends the
 * library name. stored_port_name reads the port name stored under the product's key and falls back
 * to the built-in name on any failure.
 */
#include "install/hookport/monitor_location.h"

#include "platform/com/module_path.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/installation_folder.h"
#include "spoolcore/private/monitor_port.h"
#include "spoolcore/private/store_keys.h"

namespace hookport {

namespace reg = platform::registry;

std::optional<std::filesystem::path> monitor_library(std::string& error) {
  // An empty result means no folder is stored, and then the running module's folder is used
  // instead.
  std::filesystem::path folder = spoolcore::installation::read_folder(4096);
  if (folder.empty()) {
    auto program = platform::com::module_path();
    if (!program) {
      error = "the installation folder (TargetDir) is not set and Hookport's own folder is unknown";
      return std::nullopt;
    }
    folder = program->parent_path();
  }
  // This check also applies to the fallback folder, so a relative path from either source is
  // refused.
  if (!folder.is_absolute()) {
    error = "the installation folder (TargetDir) \"" + folder.string() + "\" is not an absolute path";
    return std::nullopt;
  }
  return folder / spoolcore::monitor_port::kMonitorLibrary;
}

std::string stored_port_name() {
  reg::RegKey key;
  std::string name;
  const std::string path = spoolcore::store_keys::product_path(spoolcore::store_keys::kVirtualPrinterPort);
  // A missing key or value, an empty name or one over 255 bytes all give the default kPortName.
  if (reg::open_key(reg::RootKey::LocalMachine, path, reg::Access::Read, key) != reg::Status::Ok ||
      key.get_string(spoolcore::store_keys::kPortName, name) != reg::Status::Ok || name.empty() || name.size() > 255)
    return spoolcore::monitor_port::kPortName;
  return name;
}

}  // namespace hookport
