#include "spoolcore/store/reg_queue.h"

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/registry_values.h"

namespace spoolcore {

namespace reg = platform::registry;

RegQueue::RegQueue(const reg::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version)
    : RegObject(ObjectKind::Queue, interface_version) {
  name_by_key(key_name);
  set_loaded(load_from(kind_key));
}

RegQueue::RegQueue(const QueueRecord& record, std::uint32_t interface_version)
    : RegObject(ObjectKind::Queue, interface_version) {
  set_loaded(unpack(record));
}

bool RegQueue::load_from(const reg::RegKey& kind_key) {
  reg::RegKey key;
  if (open_own_key(kind_key, key) != reg::Status::Ok) return false;
  bool ok = read_dword(key, "CopyCount", copy_count_, 0);
  ok &= read_dword(key, "DestinationType", destination_type_, 0);
  ok &= read_dword(key, "PrintOptions", print_options_, 0);
  ok &= read_dword(key, "Schedule", schedule_, 0);
  ok &= read_dword(key, "CurrentDestination", current_destination_, 0);
  ok &= read_dword(key, "IsDynamic", is_dynamic_, 0);
  ok &= read_dword(key, "Protocol", protocol_, 0);
  ok &= read_string(key, "Transformations", transformations_, "");
  ok &= read_string(key, "Destinations", destinations_, "");
  ok &= read_string(key, "NameValuePairs", name_value_pairs_, "");
  ok &= read_string(key, "", name_, "");
  if (copy_count_ == 0) copy_count_ = 1;
  current_destination_known_ = true;
  return ok;
}

bool RegQueue::save() {
  reg::RegKey key;
  if (create_own_key(key) != reg::Status::Ok) return false;
  if (!current_destination_known_) {
    std::uint32_t stored = 0;
    if (read_dword(key, "CurrentDestination", stored, 0)) current_destination_ = stored;
  }
  bool ok = write_dword(key, "CopyCount", copy_count_);
  ok &= write_dword(key, "DestinationType", destination_type_);
  ok &= write_dword(key, "PrintOptions", print_options_);
  ok &= write_dword(key, "Schedule", schedule_);
  ok &= write_dword(key, "CurrentDestination", current_destination_);
  ok &= write_dword(key, "Protocol", protocol_);
  ok &= write_string(key, "Transformations", transformations_);
  ok &= write_string(key, "Destinations", destinations_);
  ok &= write_string(key, "", name_);
  ok &= write_string(key, "NameValuePairs", name_value_pairs_);
  ok &= write_dword(key, "IsDynamic", is_dynamic_);
  return ok;
}

std::uint32_t RegQueue::string_bytes() const {
  return text_bytes(name_) + text_bytes(transformations_) + text_bytes(destinations_) +
         text_bytes(name_value_pairs_);
}

bool RegQueue::pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const {
  string_bytes = this->string_bytes();
  if (record_size() == 0) return false;
  auto out = zeroed_record<QueueRecord>();
  out.Id = id();
  out.CopyCount = copy_count_;
  out.DestinationType = destination_type_;
  out.PrintOptions = print_options_;
  out.Schedule = schedule_;
  out.IsDynamic = is_dynamic_;
  out.Protocol = protocol_;
  std::byte* cursor = record + bytes_to_end;
  out.Name = pack_string(name_, cursor);
  out.Transformations = pack_string(transformations_, cursor);
  out.Destinations = pack_string(destinations_, cursor);
  out.NameValuePairs = pack_string(name_value_pairs_, cursor);
  write_record(record, out);
  return true;
}

bool RegQueue::unpack(const QueueRecord& record) {
  if (record_size() == 0) return false;
  copy_count_ = record.CopyCount == 0 ? 1 : record.CopyCount;
  destination_type_ = record.DestinationType;
  print_options_ = record.PrintOptions;
  schedule_ = record.Schedule;
  is_dynamic_ = record.IsDynamic;
  protocol_ = record.Protocol;
  name_ = record_text(record.Name);
  transformations_ = record_text(record.Transformations);
  destinations_ = record_text(record.Destinations);
  name_value_pairs_ = record_text(record.NameValuePairs);
  name_by_id(record.Id);
  current_destination_known_ = false;
  return true;
}

std::uint32_t RegQueue::packed_size() const { return record_size() + string_bytes(); }

std::uint32_t RegQueue::record_size() const { return has_record_format() ? sizeof(QueueRecord) : 0; }

}  // namespace spoolcore
