#include "deskpane/settings/product_key.h"

#include "platform/registry/registry.h"

namespace deskpane {

namespace reg = platform::registry;

namespace {

bool open_for_reading(reg::RegKey& key) {
  return reg::open_key(reg::RootKey::CurrentUser, kProductKey, reg::Access::Read, key) == reg::Status::Ok;
}

bool create(reg::RegKey& key) { return reg::create_key(reg::RootKey::CurrentUser, kProductKey, key) == reg::Status::Ok; }

}  // namespace

bool is_first_run() {
  reg::RegKey key;
  std::uint32_t value = 0;
  if (!open_for_reading(key) || key.get_dword("FirstRun", value) != reg::Status::Ok) return true;
  return value != 0;
}

void clear_first_run() {
  reg::RegKey key;
  if (create(key)) key.set_dword("FirstRun", 0);
}

bool write_cmd_line(std::string_view text) {
  reg::RegKey key;
  return create(key) && key.set_string("CmdLine", text) == reg::Status::Ok;
}

std::optional<std::string> read_cmd_line() {
  reg::RegKey key;
  std::string text;
  if (!open_for_reading(key) || key.get_string("CmdLine", text) != reg::Status::Ok) return std::nullopt;
  return text;
}

void store_host_name(std::string_view name) {
  reg::RegKey key;
  if (!name.empty() && create(key)) key.set_string("HostName", name);
}

}  // namespace deskpane
