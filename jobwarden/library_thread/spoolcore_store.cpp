#include "jobwarden/library_thread/spoolcore_store.h"

#include <cstddef>
#include <vector>

#include "spoolcore/private/status_batch.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden {

namespace {

std::string text_of(const char* text) { return text ? std::string(text) : std::string(); }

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

// The library writes records with pointers, so the buffer is kept pointer-aligned.
struct AlignedBuffer {
  std::vector<std::max_align_t> words;
  void resize(std::uint32_t bytes) { words.assign((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {}); }
  void* data() { return words.empty() ? nullptr : words.data(); }
};

}  // namespace

bool SpoolcoreStore::set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level, std::uint32_t code,
                                    const std::optional<std::string>& text) {
  const ResultCode result =
      qsaSetJobStatus(job, host, static_cast<StatusCategory>(level), code, text ? text->c_str() : nullptr);
  return result == ResultCode::Success;
}

JobsFetch SpoolcoreStore::get_jobs() {
  JobsFetch out;
  AlignedBuffer buffer;
  std::uint32_t size = 0;
  std::uint32_t needed = 0;
  std::uint32_t count = 0;
  ResultCode result = qsaTMGetJobs(nullptr, 0, &needed, &count);
  // Jobs added between the two calls need more room: ask again with the new size.
  while (result == ResultCode::MoreData) {
    size = needed;
    buffer.resize(size);
    result = qsaTMGetJobs(buffer.data(), size, &needed, &count);
  }
  if (result != ResultCode::Success) return out;
  out.status = FetchStatus::Ok;
  if (needed == 0) return out;
  const auto* records = static_cast<const TMJobRecord*>(buffer.data());
  for (std::uint32_t i = 0; i < count; ++i) out.jobs.push_back(copy_record(records[i]));
  return out;
}

JobFetch SpoolcoreStore::get_job(std::uint32_t job_id) {
  JobFetch out;
  AlignedBuffer buffer;
  std::uint32_t needed = 0;
  ResultCode result = qsaTMGetJob(job_id, nullptr, 0, &needed);
  while (result == ResultCode::MoreData) {
    const std::uint32_t size = needed;
    buffer.resize(size);
    result = qsaTMGetJob(job_id, buffer.data(), size, &needed);
  }
  if (result == ResultCode::UnknownObject) out.status = FetchStatus::NoSuchJob;
  if (result != ResultCode::Success || needed == 0) return out;
  out.status = FetchStatus::Ok;
  out.job = copy_record(*static_cast<const TMJobRecord*>(buffer.data()));
  return out;
}

std::optional<std::vector<std::uint32_t>> SpoolcoreStore::pending_job_ids() {
  AlignedBuffer buffer;
  std::uint32_t needed = 0;
  std::uint32_t count = 0;
  ResultCode result = qsaEnumJobs(nullptr, 0, &needed, &count);
  while (result == ResultCode::MoreData) {
    const std::uint32_t size = needed;
    buffer.resize(size);
    result = qsaEnumJobs(buffer.data(), size, &needed, &count);
  }
  if (result != ResultCode::Success) return std::nullopt;
  std::vector<std::uint32_t> ids;
  const auto* records = static_cast<const JobRecord*>(buffer.data());
  for (std::uint32_t i = 0; needed != 0 && i < count; ++i) {
    const std::uint32_t state = records[i].CompletionStatus & QSA_JOB_STATE_MASK;
    const bool final = state == static_cast<std::uint32_t>(JobState::Printed) ||
                       state == static_cast<std::uint32_t>(JobState::Failed) ||
                       state == static_cast<std::uint32_t>(JobState::Cancelled);
    if (!final) ids.push_back(records[i].Id);
  }
  return ids;
}

bool SpoolcoreStore::cancel_job(std::uint32_t job_id) { return qsaCancelJob(job_id) == ResultCode::Success; }

bool SpoolcoreStore::write_together(const std::function<void()>& writes) {
  auto run = [](void* context) { (*static_cast<const std::function<void()>*>(context))(); };
  return qsaSetJobStatusesTogether(run, const_cast<std::function<void()>*>(&writes)) == ResultCode::Success;
}

}  // namespace jobwarden
