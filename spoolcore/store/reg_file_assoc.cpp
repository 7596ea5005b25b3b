#include "spoolcore/store/reg_file_assoc.h"

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/registry_values.h"

namespace spoolcore {

namespace reg = platform::registry;

RegFileAssoc::RegFileAssoc(const reg::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version)
    : RegObject(ObjectKind::FileAssoc, interface_version) {
  name_by_key(key_name);
  set_loaded(load_from(kind_key));
}

RegFileAssoc::RegFileAssoc(const FileAssocRecord& record, std::uint32_t interface_version)
    : RegObject(ObjectKind::FileAssoc, interface_version) {
  set_loaded(unpack(record));
}

bool RegFileAssoc::load_from(const reg::RegKey& kind_key) {
  reg::RegKey key;
  if (open_own_key(kind_key, key) != reg::Status::Ok) return false;
  bool ok = read_dword(key, "Queue", queue_, 0);
  ok &= read_string(key, "Pattern", pattern_, "");
  ok &= read_string(key, "", name_, "");
  return ok;
}

bool RegFileAssoc::save() {
  reg::RegKey key;
  if (create_own_key(key) != reg::Status::Ok) return false;
  bool ok = write_dword(key, "Queue", queue_);
  ok &= write_string(key, "Pattern", pattern_);
  ok &= write_string(key, "", name_);
  return ok;
}

std::uint32_t RegFileAssoc::string_bytes() const { return text_bytes(name_) + text_bytes(pattern_); }

bool RegFileAssoc::pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const {
  string_bytes = this->string_bytes();
  if (record_size() == 0) return false;
  auto out = zeroed_record<FileAssocRecord>();
  out.Id = id();
  out.Queue = queue_;
  std::byte* cursor = record + bytes_to_end;
  out.Name = pack_string(name_, cursor);  // the name lies highest
  out.Pattern = pack_string(pattern_, cursor);
  write_record(record, out);
  return true;
}

bool RegFileAssoc::unpack(const FileAssocRecord& record) {
  if (record_size() == 0) return false;
  queue_ = record.Queue;
  pattern_ = record_text(record.Pattern);
  name_ = record_text(record.Name);
  name_by_id(record.Id);
  return true;
}

std::uint32_t RegFileAssoc::packed_size() const { return record_size() + string_bytes(); }

std::uint32_t RegFileAssoc::record_size() const { return has_record_format() ? sizeof(FileAssocRecord) : 0; }

}  // namespace spoolcore
