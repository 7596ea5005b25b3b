/*
 * Reads and writes the installed monitors' keys below kMonitorsKey in the machine hive.
 * installed_monitors lists every subkey with its Driver and Backend values. find_monitor picks one
 * entry from that list with names_match. record_monitor and update_monitor use that lookup to
 * decide whether a name is new, and then write_monitor sets both values inside a registry
 * transaction. Registry statuses reach callers only as generic std::error_code values, through
 * error_of.
 */
#include "install/portwright/monitor_registry.h"

#include "install/portwright/name_match.h"
#include "platform/registry/registry.h"

namespace portwright {
namespace {

namespace reg = platform::registry;

// Maps a registry status to a generic error: NotFound becomes no_such_file_or_directory,
// AccessDenied becomes permission_denied, and every other non-Ok status becomes io_error.
std::error_code error_of(reg::Status status) {
  switch (status) {
    case reg::Status::Ok: return {};
    case reg::Status::NotFound: return std::make_error_code(std::errc::no_such_file_or_directory);
    case reg::Status::AccessDenied: return std::make_error_code(std::errc::permission_denied);
    default: return std::make_error_code(std::errc::io_error);
  }
}

}  // namespace

std::string monitor_key(std::string_view name) { return std::string(kMonitorsKey) + "\\" + std::string(name); }

std::vector<InstalledMonitor> installed_monitors(std::error_code& ec) {
  std::vector<InstalledMonitor> monitors;
  reg::RegKey all;
  reg::Status status = reg::open_key(reg::RootKey::LocalMachine, kMonitorsKey, reg::Access::Read, all);
  // A missing Monitors key is no error: the result is just an empty list.
  ec = status == reg::Status::NotFound ? std::error_code() : error_of(status);
  if (status != reg::Status::Ok) return monitors;
  reg::Snapshot snapshot(all);
  std::string name;
  // Enumeration stops at the first index that does not answer Ok.
  for (std::uint32_t index = 0; all.enum_key(index, name) == reg::Status::Ok; ++index) {
    reg::RegKey key;
    InstalledMonitor monitor{name, {}, {}};
    std::string library;
    // A subkey that cannot be opened, or that lacks a value, is still listed, with an empty
    // library or backend.
    if (all.open(name, reg::Access::Read, key) == reg::Status::Ok) {
      key.get_string("Driver", library);
      key.get_string("Backend", monitor.backend);
    }
    monitor.library = library;
    monitors.push_back(std::move(monitor));
  }
  return monitors;
}

std::optional<InstalledMonitor> find_monitor(std::string_view name, std::error_code& ec) {
  for (auto& monitor : installed_monitors(ec))
    if (names_match(name, monitor.name)) return monitor;
  return std::nullopt;
}

namespace {

std::error_code write_monitor(const InstalledMonitor& monitor) {
  reg::RegKey key;
  if (reg::Status s = reg::create_key(reg::RootKey::LocalMachine, monitor_key(monitor.name), key); s != reg::Status::Ok)
    return error_of(s);
  reg::Transaction transaction(key);
  if (transaction.status() != reg::Status::Ok) return error_of(transaction.status());
  if (reg::Status s = key.set_string("Driver", monitor.library.string()); s != reg::Status::Ok) return error_of(s);
  if (reg::Status s = key.set_string("Backend", monitor.backend); s != reg::Status::Ok) return error_of(s);
  return error_of(transaction.commit());
}

}  // namespace

std::error_code record_monitor(const InstalledMonitor& monitor) {
  std::error_code ec;
  // Names are compared ignoring case, so "Pella" is refused as file_exists when "pella" is
  // recorded; a failed listing is returned unchanged.
  if (find_monitor(monitor.name, ec)) return std::make_error_code(std::errc::file_exists);
  if (ec) return ec;
  return write_monitor(monitor);
}

std::error_code update_monitor(const InstalledMonitor& monitor) {
  std::error_code ec;
  // When the listing succeeded but found nothing, the unknown name is reported as
  // no_such_file_or_directory.
  if (!find_monitor(monitor.name, ec)) return ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
  return write_monitor(monitor);
}

std::error_code forget_monitor(std::string_view name) {
  reg::Status status = reg::delete_key_tree(reg::RootKey::LocalMachine, monitor_key(name));
  if (status != reg::Status::Ok) return error_of(status);
  status = reg::delete_key(reg::RootKey::LocalMachine, monitor_key(name));
  return status == reg::Status::NotFound ? std::error_code() : error_of(status);
}

}  // namespace portwright
