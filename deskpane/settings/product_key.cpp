/*
 * Reads and writes the program's own values directly under the product key of the current user.
 * Readers open the key read-only, so a reader never creates it; writers go through create, which
 * opens the key or creates it.
 */
#include "deskpane/settings/product_key.h"

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

namespace {

bool open_for_reading(reg::RegKey& key) {
  return reg::open_key(reg::RootKey::CurrentUser, keys::kProduct, reg::Access::Read, key) == reg::Status::Ok;
}

bool create(reg::RegKey& key) {
  return reg::create_key(reg::RootKey::CurrentUser, keys::kProduct, key) == reg::Status::Ok;
}

}  // namespace

bool is_first_run() {
  reg::RegKey key;
  std::uint32_t value = 0;
  if (!open_for_reading(key) || key.get_dword(keys::kFirstRun, value) != reg::Status::Ok) return true;
  // Any value other than 0 keeps it a first run; clear_first_run stores the 0.
  return value != 0;
}

void clear_first_run() {
  reg::RegKey key;
  if (create(key)) key.set_dword(keys::kFirstRun, 0);
}

bool write_cmd_line(std::string_view text) {
  reg::RegKey key;
  // Also false when the key exists but the string cannot be written.
  return create(key) && key.set_string(keys::kCmdLine, text) == reg::Status::Ok;
}

std::optional<std::string> read_cmd_line() {
  reg::RegKey key;
  std::string text;
  if (!open_for_reading(key) || key.get_string(keys::kCmdLine, text) != reg::Status::Ok) return std::nullopt;
  return text;
}

void store_host_name(std::string_view name) {
  reg::RegKey key;
  // An empty name is never stored, so an earlier host name stays.
  if (!name.empty() && create(key)) key.set_string(keys::kHostName, name);
}

}  // namespace deskpane
