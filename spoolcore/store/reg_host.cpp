#include "spoolcore/store/reg_host.h"

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/registry_values.h"

namespace spoolcore {

namespace reg = platform::registry;

RegHost::RegHost(const reg::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version)
    : RegObject(ObjectKind::Host, interface_version) {
  name_by_key(key_name);
  set_loaded(load_from(kind_key));
}

RegHost::RegHost(const HostRecord& record, std::uint32_t interface_version)
    : RegObject(ObjectKind::Host, interface_version) {
  set_loaded(unpack(record));
}

bool RegHost::load_from(const reg::RegKey& kind_key) {
  reg::RegKey key;
  if (open_own_key(kind_key, key) != reg::Status::Ok) return false;
  bool ok = read_dword(key, "Timeout", timeout_, 0);
  ok &= read_string(key, "Address", address_, "");
  ok &= read_string(key, "", name_, "");
  return ok;
}

bool RegHost::save() {
  reg::RegKey key;
  if (create_own_key(key) != reg::Status::Ok) return false;
  bool ok = write_dword(key, "Timeout", timeout_);
  ok &= write_string(key, "Address", address_);
  ok &= write_string(key, "", name_);
  return ok;
}

std::uint32_t RegHost::string_bytes() const { return text_bytes(name_) + text_bytes(address_); }

bool RegHost::pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const {
  string_bytes = this->string_bytes();
  if (record_size() == 0) return false;
  auto out = zeroed_record<HostRecord>();
  out.Id = id();
  out.Timeout = timeout_;
  std::byte* cursor = record + bytes_to_end;
  out.Name = pack_string(name_, cursor);
  out.Address = pack_string(address_, cursor);
  write_record(record, out);
  return true;
}

bool RegHost::unpack(const HostRecord& record) {
  if (record_size() == 0) return false;
  timeout_ = record.Timeout;
  name_ = record_text(record.Name);
  address_ = record_text(record.Address);
  name_by_id(record.Id);
  return true;
}

std::uint32_t RegHost::packed_size() const { return record_size() + string_bytes(); }

std::uint32_t RegHost::record_size() const { return has_record_format() ? sizeof(HostRecord) : 0; }

}  // namespace spoolcore
