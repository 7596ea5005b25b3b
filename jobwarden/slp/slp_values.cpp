#include "jobwarden/slp/slp_values.h"

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace jobwarden::slp {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

namespace {

std::optional<std::string> StringValue(const reg::RegKey& key, std::string_view name) {
  std::string text;
  if (key.get_string(name, text) != reg::Status::Ok) return std::nullopt;
  return text;
}

}  // namespace

Published ReadPublished() {
  Published out;
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::LocalMachine, kSlpKey, reg::Access::Read, key) != reg::Status::Ok) return out;
  out.key_opened = true;
  reg::Snapshot snapshot(key);  // both values as the service left them together
  out.destinations = StringValue(key, kPrintDestinations);
  out.attributes = StringValue(key, kPrintDestinationsAttrs);
  return out;
}

PickValues ReadPickValues(std::uint32_t job_id) {
  PickValues out;
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job_id), reg::Access::Read, key) !=
      reg::Status::Ok) {
    out.failed = PickValues::Failed::Open;
    return out;
  }
  reg::Snapshot snapshot(key);  // the picker writes both in one transaction
  if (key.get_dword(keys::kDynaPick, out.pick) != reg::Status::Ok) {
    out.failed = PickValues::Failed::Pick;
    return out;
  }
  if (key.get_string(keys::kDynaDest, out.destination) != reg::Status::Ok) out.failed = PickValues::Failed::Dest;
  return out;
}

}  // namespace jobwarden::slp
