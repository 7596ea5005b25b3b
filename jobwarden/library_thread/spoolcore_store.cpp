#include "jobwarden/library_thread/spoolcore_store.h"

#include <cstdio>
#include <span>
#include <vector>

#include "jobwarden/library_thread/counted_entries_key.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/private/status_batch.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden {

namespace {

std::string text_of(const char* text) { return text ? std::string(text) : std::string(); }

// The count of transformations of the job's queue, as a session would ask it: none for a job or
// queue the library does not know; nothing when the library could not say.
std::optional<std::uint32_t> transformation_count(std::uint32_t job) {
  std::uint32_t count = 0;
  const ResultCode result = qsaHasTxformations(job, &count);
  if (result == ResultCode::Success) return count;
  if (result == ResultCode::UnknownObject) return 0;
  return std::nullopt;
}

TmJobData copy_record(const TMJobRecord& record) {
  TmJobData job;
  job.id = record.Id;
  job.submit_time = record.SubmitTime;
  job.print_time = record.PrintTime;
  job.user_name = text_of(record.UserName);
  job.host_name = text_of(record.HostName);
  job.name = text_of(record.Name);
  job.temp_file = text_of(record.TempFile);
  job.cf_file = text_of(record.CFFile);
  job.dyna_dest = text_of(record.DynaDest);
  job.dyna_dest_attrs = text_of(record.DynaDestAttrs);
  job.copy_count = record.CopyCount;
  job.destination_type = record.DestinationType;
  job.print_options = record.PrintOptions;
  job.completion_status = record.CompletionStatus;
  job.queue_id = record.QueueID;
  for (std::uint32_t i = 0; record.DestEntries && i < record.DestCount; ++i) {
    const TMDestRecord& entry = record.DestEntries[i];
    job.destinations.push_back({entry.DestID, entry.HostID, text_of(entry.Address), entry.Timeout, entry.Port,
                                entry.Protocol, entry.IsDynamic, text_of(entry.NameValuePairs)});
  }
  return job;
}

}  // namespace

bool SpoolcoreStore::set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                    const std::optional<std::string>& text) {
  const ResultCode result =
      qsaSetJobStatus(job, host, static_cast<StatusCategory>(level), code, text ? text->c_str() : nullptr);
  return result == ResultCode::Success;
}

bool SpoolcoreStore::set_counted_entries(std::uint32_t job, const CountedEntries& counted) {
  return write_counted_entries(job, counted);
}

JobsFetch SpoolcoreStore::get_jobs() {
  JobsFetch out;
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaTMGetJobs);
  if (!buffer.ok()) return out;
  out.status = FetchStatus::Ok;
  const std::unordered_map<std::uint32_t, CountedEntries> counted = read_counted_entries();
  // The count is the queue's: asked once per queue, with the first of its jobs.
  std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> per_queue;
  for (const TMJobRecord& record : buffer.records<TMJobRecord>()) {
    out.jobs.push_back(copy_record(record));
    const auto [queue, first] = per_queue.try_emplace(record.QueueID);
    if (first) queue->second = transformation_count(record.Id);
    out.jobs.back().transformation_count = queue->second;
    if (const auto found = counted.find(record.Id); found != counted.end())
      out.jobs.back().counted_before = found->second;
  }
  return out;
}

JobFetch SpoolcoreStore::get_job(std::uint32_t job_id) {
  JobFetch out;
  const spoolcore::RecordBuffer buffer =
      spoolcore::fetch_records([job_id](void* bytes, std::uint32_t size, std::uint32_t* needed, std::uint32_t* count) {
        *count = 1;  // one record, when the call succeeds
        return qsaTMGetJob(job_id, bytes, size, needed);
      });
  if (buffer.result == ResultCode::UnknownObject) out.status = FetchStatus::NoSuchJob;
  const std::span<const TMJobRecord> records = buffer.records<TMJobRecord>();
  if (records.empty()) return out;
  out.status = FetchStatus::Ok;
  out.job = copy_record(records.front());
  out.job.transformation_count = transformation_count(job_id);
  const std::unordered_map<std::uint32_t, CountedEntries> counted = read_counted_entries();
  if (const auto found = counted.find(job_id); found != counted.end()) out.job.counted_before = found->second;
  return out;
}

std::optional<std::vector<std::uint32_t>> SpoolcoreStore::pending_job_ids() {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaEnumJobs);
  if (!buffer.ok()) return std::nullopt;
  std::vector<std::uint32_t> ids;
  for (const JobRecord& record : buffer.records<JobRecord>()) {
    const std::uint32_t state = record.CompletionStatus & QSA_JOB_STATE_MASK;
    const bool final = state == static_cast<std::uint32_t>(JobState::Printed) ||
                       state == static_cast<std::uint32_t>(JobState::Failed) ||
                       state == static_cast<std::uint32_t>(JobState::Cancelled);
    if (!final) ids.push_back(record.Id);
  }
  return ids;
}

std::optional<std::string> SpoolcoreStore::take_lpd_job_number() {
  std::vector<std::string> numbers = lpd_job_numbers_.take(1);
  if (numbers.empty()) return std::nullopt;
  return std::move(numbers.front());
}

bool SpoolcoreStore::cancel_job(std::uint32_t job_id) { return qsaCancelJob(job_id) == ResultCode::Success; }

bool SpoolcoreStore::write_together(const std::function<void()>& writes) {
  auto run = [](void* context) { (*static_cast<const std::function<void()>*>(context))(); };
  return qsaSetJobStatusesTogether(run, const_cast<std::function<void()>*>(&writes)) == ResultCode::Success;
}

spoolcore::slp_pick::PickRead SpoolcoreStore::read_slp_pick(std::uint32_t job_id) {
  return spoolcore::slp_pick::read_values(job_id);
}

namespace {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

// The queue's key, opened for writing: a pick rewrites its destinations.
bool open_queue(std::uint32_t queue_id, reg::RegKey& key) {
  return reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kQueues, queue_id), reg::Access::All, key) ==
         reg::Status::Ok;
}

}  // namespace

std::optional<QueueDestinations> SpoolcoreStore::read_queue_destinations(std::uint32_t queue_id) {
  reg::RegKey key;
  if (!open_queue(queue_id, key)) return std::nullopt;
  QueueDestinations out;
  if (key.get_string(keys::kNameValuePairs, out.options) != reg::Status::Ok) out.options.clear();
  if (key.get_string(keys::kQueueDestinations, out.listed) != reg::Status::Ok) out.listed.clear();
  return out;
}

bool SpoolcoreStore::set_queue_destinations(std::uint32_t queue_id, const std::string& listed) {
  reg::RegKey key;
  return open_queue(queue_id, key) && key.set_string(keys::kQueueDestinations, listed) == reg::Status::Ok;
}

}  // namespace jobwarden
