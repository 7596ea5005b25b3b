#include "spoolcore/store/reg_destination.h"

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/registry_values.h"

namespace spoolcore {

namespace reg = platform::registry;

RegDestination::RegDestination(const reg::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version)
    : RegObject(ObjectKind::Destination, interface_version) {
  name_by_key(key_name);
  set_loaded(load_from(kind_key));
}

RegDestination::RegDestination(const DestinationRecord& record, std::uint32_t interface_version)
    : RegObject(ObjectKind::Destination, interface_version) {
  set_loaded(unpack(record));
}

bool RegDestination::load_from(const reg::RegKey& kind_key) {
  reg::RegKey key;
  if (open_own_key(kind_key, key) != reg::Status::Ok) return false;
  // DestID is written for other readers; the key name is the identifier.
  bool ok = read_dword(key, "Port", port_, 0);
  ok &= read_dword(key, "Protocol", protocol_, 0);
  ok &= read_dword(key, "Host", host_, 0);
  ok &= read_dword(key, "IsDynamic", is_dynamic_, 0);
  ok &= read_string(key, "", name_, "");
  ok &= read_string(key, "NameValuePairs", name_value_pairs_, "");
  return ok;
}

bool RegDestination::save() {
  reg::RegKey key;
  if (create_own_key(key) != reg::Status::Ok) return false;
  bool ok = write_dword(key, "Port", port_);
  ok &= write_dword(key, "Protocol", protocol_);
  ok &= write_dword(key, "Host", host_);
  ok &= write_dword(key, "DestID", id());
  ok &= write_dword(key, "IsDynamic", is_dynamic_);
  ok &= write_string(key, "", name_);
  ok &= write_string(key, "NameValuePairs", name_value_pairs_);
  return ok;
}

std::uint32_t RegDestination::string_bytes() const { return text_bytes(name_) + text_bytes(name_value_pairs_); }

bool RegDestination::pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const {
  string_bytes = this->string_bytes();
  if (record_size() == 0) return false;
  auto out = zeroed_record<DestinationRecord>();
  out.Id = id();
  out.Port = port_;
  out.Host = host_;
  out.Protocol = protocol_;
  out.IsDynamic = is_dynamic_;
  std::byte* cursor = record + bytes_to_end;
  out.Name = pack_string(name_, cursor);
  out.NameValuePairs = pack_string(name_value_pairs_, cursor);
  write_record(record, out);
  return true;
}

bool RegDestination::unpack(const DestinationRecord& record) {
  if (record_size() == 0) return false;
  port_ = record.Port;
  host_ = record.Host;
  protocol_ = record.Protocol;
  is_dynamic_ = record.IsDynamic;
  name_ = record_text(record.Name);
  name_value_pairs_ = record_text(record.NameValuePairs);
  name_by_id(record.Id);
  return true;
}

std::uint32_t RegDestination::packed_size() const { return record_size() + string_bytes(); }

std::uint32_t RegDestination::record_size() const { return has_record_format() ? sizeof(DestinationRecord) : 0; }

}  // namespace spoolcore
