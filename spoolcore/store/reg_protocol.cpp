#include "spoolcore/store/reg_protocol.h"

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/registry_values.h"

namespace spoolcore {

namespace reg = platform::registry;

RegProtocol::RegProtocol(const reg::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version)
    : RegObject(ObjectKind::Protocol, interface_version) {
  name_by_key(key_name);
  set_loaded(load_from(kind_key));
}

bool RegProtocol::load_from(const reg::RegKey& kind_key) {
  reg::RegKey key;
  if (open_own_key(kind_key, key) != reg::Status::Ok) return false;
  bool ok = read_string(key, "NameValueDefs", name_value_defs_, "");
  ok &= read_dword(key, "Port", port_, 0);
  ok &= read_string(key, "", name_, "");
  return ok;
}

std::uint32_t RegProtocol::string_bytes() const { return text_bytes(name_) + text_bytes(name_value_defs_); }

bool RegProtocol::pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const {
  string_bytes = this->string_bytes();
  if (record_size() == 0) return false;
  auto out = zeroed_record<ProtocolRecord>();
  out.Id = id();
  out.Port = port_;
  std::byte* cursor = record + bytes_to_end;
  out.Name = pack_string(name_, cursor);
  out.NameValueDefs = pack_string(name_value_defs_, cursor);
  write_record(record, out);
  return true;
}

std::uint32_t RegProtocol::packed_size() const { return record_size() + string_bytes(); }

std::uint32_t RegProtocol::record_size() const { return has_record_format() ? sizeof(ProtocolRecord) : 0; }

}  // namespace spoolcore
