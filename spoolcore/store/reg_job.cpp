#include "spoolcore/store/reg_job.h"

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/registry_values.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/store/object_ident.h"

namespace spoolcore {

namespace reg = platform::registry;

bool is_final_state(std::uint32_t completion_status) {
  const auto state = static_cast<JobState>(job_state_of(completion_status));
  return state == JobState::Printed || state == JobState::Failed || state == JobState::Cancelled;
}

std::string job_key_path(std::uint32_t id) { return product_path("Jobs\\" + key_name_of_ident(id)); }

RegJob::RegJob(const reg::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version)
    : RegObject(ObjectKind::Job, interface_version) {
  name_by_key(key_name);
  set_loaded(load_from(kind_key));
}

RegJob::RegJob(std::uint32_t id, JobValues values, std::uint32_t interface_version)
    : RegObject(ObjectKind::Job, interface_version), values_(std::move(values)) {
  name_by_id(id);
  set_loaded(true);
}

bool RegJob::load_from(const reg::RegKey& kind_key) {
  reg::RegKey key;
  if (open_own_key(kind_key, key) != reg::Status::Ok) return false;
  return read_values(key);
}

bool RegJob::read_values(const reg::RegKey& key) {
  JobValues& v = values_;
  bool ok = read_string(key, "", v.name, "");
  ok &= read_dword(key, "SubmitTime", v.submit_time, 0);
  ok &= read_dword(key, "CompleteTime", v.complete_time, 0);
  ok &= read_dword(key, "PrintTime", v.print_time, 0);
  ok &= read_dword(key, "CompletionStatus", v.completion_status, 0);
  ok &= read_dword(key, "QueueID", v.queue_id, 0);
  ok &= read_dword(key, "HostID", v.host_id, 0);
  ok &= read_string(key, "UserName", v.user_name, "");
  ok &= read_string(key, "HostName", v.host_name, "");
  ok &= read_string(key, "FilePath", v.file_path, "");
  ok &= read_string(key, "TempFile", v.temp_file, "");
  ok &= read_string(key, "CFFile", v.cf_file, "");
  ok &= read_string(key, "DynaDest", v.dyna_dest, "");
  ok &= read_string(key, "DynaDestAttrs", v.dyna_dest_attrs, "");
  return ok;
}

bool RegJob::write_values(const reg::RegKey& key) const {
  const JobValues& v = values_;
  bool ok = write_string(key, "", v.name);
  ok &= write_dword(key, "SubmitTime", v.submit_time);
  ok &= write_dword(key, "CompleteTime", v.complete_time);
  ok &= write_dword(key, "PrintTime", v.print_time);
  ok &= write_dword(key, "CompletionStatus", v.completion_status);
  ok &= write_dword(key, "QueueID", v.queue_id);
  ok &= write_dword(key, "HostID", v.host_id);
  ok &= write_string(key, "UserName", v.user_name);
  ok &= write_string(key, "HostName", v.host_name);
  ok &= write_string(key, "FilePath", v.file_path);
  ok &= write_string(key, "TempFile", v.temp_file);
  ok &= write_string(key, "CFFile", v.cf_file);
  ok &= write_string(key, "DynaDest", v.dyna_dest);
  ok &= write_string(key, "DynaDestAttrs", v.dyna_dest_attrs);
  return ok;
}

bool RegJob::save() {
  reg::RegKey key;
  if (create_own_key(key) != reg::Status::Ok) return false;
  return write_values(key);
}

std::uint32_t RegJob::string_bytes() const {
  const JobValues& v = values_;
  return text_bytes(v.name) + text_bytes(v.user_name) + text_bytes(v.host_name) + text_bytes(v.file_path) +
         text_bytes(v.cf_file) + text_bytes(v.dyna_dest) + text_bytes(v.dyna_dest_attrs);
}

std::uint32_t RegJob::tm_text_bytes() const {
  const JobValues& v = values_;
  return text_bytes(v.name) + text_bytes(v.user_name) + text_bytes(v.host_name) + text_bytes(v.temp_file) +
         text_bytes(v.cf_file) + text_bytes(v.dyna_dest) + text_bytes(v.dyna_dest_attrs);
}

bool RegJob::pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const {
  string_bytes = this->string_bytes();
  if (record_size() == 0) return false;
  const JobValues& v = values_;
  auto out = zeroed_record<JobRecord>();
  out.Id = id();
  out.SubmitTime = v.submit_time;
  out.CompleteTime = v.complete_time;
  out.PrintTime = v.print_time;
  out.CompletionStatus = v.completion_status;
  out.QueueID = v.queue_id;
  out.HostID = v.host_id;
  std::byte* cursor = record + bytes_to_end;
  out.Name = pack_string(v.name, cursor);
  out.HostName = pack_string(v.host_name, cursor);
  out.UserName = pack_string(v.user_name, cursor);
  out.FilePath = pack_string(v.file_path, cursor);
  out.CFFile = pack_string(v.cf_file, cursor);
  out.DynaDest = pack_string(v.dyna_dest, cursor);
  out.DynaDestAttrs = pack_string(v.dyna_dest_attrs, cursor);
  write_record(record, out);
  return true;
}

std::uint32_t RegJob::packed_size() const { return record_size() + string_bytes(); }

std::uint32_t RegJob::record_size() const { return has_record_format() ? sizeof(JobRecord) : 0; }

}  // namespace spoolcore
