/*
 * Reads the two values the SLP client service published under the machine-wide key. A key that
 * cannot be opened returns key_opened false with both values empty; otherwise each value that
 * cannot be read stays empty on its own.
 */
#include "jobwarden/slp/slp_values.h"

#include "platform/registry/registry.h"

namespace jobwarden::slp {

namespace reg = platform::registry;

namespace {

std::optional<std::string> string_value(const reg::RegKey& key, std::string_view name) {
  std::string text;
  if (key.get_string(name, text) != reg::Status::Ok) return std::nullopt;
  return text;
}

}  // namespace

Published read_published() {
  Published out;
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::LocalMachine, kSlpKey, reg::Access::Read, key) != reg::Status::Ok) return out;
  out.key_opened = true;
  reg::Snapshot snapshot(key);  // both values as the service left them together
  out.destinations = string_value(key, kPrintDestinations);
  out.attributes = string_value(key, kPrintDestinationsAttrs);
  return out;
}

}  // namespace jobwarden::slp
