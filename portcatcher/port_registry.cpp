/*
 * Reads and writes the port list as numbered registry values under the monitor's key. Both
 * functions give up without a word when the key will not open.
 */
#include "portcatcher/port_registry.h"

#include <string>

#include "platform/registry/registry.h"

namespace portcatcher {

namespace reg = platform::registry;

void load_ports(VirtualPortList& ports, std::string_view registry_root) {
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::LocalMachine, registry_root, reg::Access::Read, key) != reg::Status::Ok) return;
  for (unsigned n = 1;; ++n) {
    std::string name;
    if (key.get_string(std::to_string(n), name) != reg::Status::Ok) break;
    (void)ports.add_port_if_empty(name, 0);  // a name listed twice is kept once
  }
}

void save_ports(const VirtualPortList& ports, std::string_view registry_root) {
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::LocalMachine, registry_root, reg::Access::All, key) != reg::Status::Ok) return;
  // Deletes "1", "2", ... until one is missing. Writing then counts down, so records A, B are
  // stored as "2" = A and "1" = B.
  for (unsigned n = 1; key.delete_value(std::to_string(n)) == reg::Status::Ok; ++n) {
  }
  std::size_t n = ports.count_ports();
  for (const auto& record : ports.records()) key.set_string(std::to_string(n--), record.port_name);
}

}  // namespace portcatcher
