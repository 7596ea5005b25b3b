/*
 * Implements the store's job, status and queue calls over the spoolcore library and the user's
 * hive. Job records are copied out of the library's buffers into TmJobData, and each copy gets the
 * transformation count of its queue and any counts a killed run left in the Counted Entries key.
 * get_jobs and read_jobs share one path: PendingJobsRead turns the library's callback read into
 * std::function calls, and RecordCopier builds each record. Status entries, cancellation and
 * grouped status writes go straight to the library; a queue's destinations are read and written in
 * its registry key.
 */
#include "jobwarden/library_thread/spoolcore_store.h"

#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "jobwarden/library_thread/counted_entries_key.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/private/status_batch.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/private/tm_job_reading.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden {

namespace {

// Null strings from the library become empty strings, so the copy never holds a null pointer.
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
  // A null DestEntries gives no destinations whatever DestCount says.
  for (std::uint32_t i = 0; record.DestEntries && i < record.DestCount; ++i) {
    const TMDestRecord& entry = record.DestEntries[i];
    // The braced order follows TmDestData's fields: dest_id, host_id, address, timeout, port,
    // protocol, is_dynamic, name_value_pairs.
    job.destinations.push_back({entry.DestID, entry.HostID, text_of(entry.Address), entry.Timeout, entry.Port,
                                entry.Protocol, entry.IsDynamic, text_of(entry.NameValuePairs)});
  }
  return job;
}

// Reads every pending job once, handing each record (null for a job whose record cannot be
// built) to `each` with the values the task manager reads beside it.
class PendingJobsRead {
 public:
  using Each = std::function<bool(std::uint32_t job_id, const TMJobRecord* record)>;

  // False when the jobs could not be read. `wanted` (may be empty) ends the read once it says no.
  static bool run(const Each& each, const std::function<bool()>& wanted = {}) {
    // The context handed to the library points at this local, which lives for the length of the
    // qsaTMReadJobs call.
    Calls calls{each, wanted};
    return qsaTMReadJobs(&PendingJobsRead::call, &PendingJobsRead::go_on, &calls) == ResultCode::Success;
  }

 private:
  struct Calls {
    const Each& each;
    const std::function<bool()>& wanted;
  };
  // Bridges the library's C callback to `each`: 1 tells the library to go on, 0 to stop.
  static std::uint8_t call(std::uint32_t job_id, const TMJobRecord* record, void* context) {
    return static_cast<const Calls*>(context)->each(job_id, record) ? 1 : 0;
  }
  static std::uint8_t go_on(void* context) {
    const auto& wanted = static_cast<const Calls*>(context)->wanted;
    // An empty `wanted` means go on.
    return !wanted || wanted() ? 1 : 0;
  }
};

// A job's record with what the task manager keeps beside it: the counts of a killed run, and
// the transformation count of its queue, asked once per queue with the first of its jobs.
class RecordCopier {
 public:
  // The counted entries are read once per copier, so a read of many jobs opens the key a single
  // time.
  RecordCopier() : counted_(read_counted_entries()) {}
  TmJobData copy(const TMJobRecord& record) {
    TmJobData job = copy_record(record);
    // try_emplace inserts only for a queue not seen yet; its count is asked through this job's id
    // and reused for later jobs of the same queue, a nullopt included.
    const auto [queue, first] = per_queue_.try_emplace(record.QueueID);
    if (first) queue->second = read_transformation_count(record.Id);
    job.transformation_count = queue->second;
    if (const auto found = counted_.find(record.Id); found != counted_.end()) job.counted_before = found->second;
    return job;
  }

 private:
  std::unordered_map<std::uint32_t, CountedEntries> counted_;
  std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> per_queue_;
};

}  // namespace

std::optional<std::uint32_t> read_transformation_count(std::uint32_t job) {
  std::uint32_t count = 0;
  const ResultCode result = qsaHasTxformations(job, &count);
  if (result == ResultCode::Success) return count;
  // UnknownObject means the job or its queue is not known and is reported as zero transformations;
  // any other failure gives nothing.
  if (result == ResultCode::UnknownObject) return 0;
  return std::nullopt;
}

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
  RecordCopier copier;
  const bool read = PendingJobsRead::run([&](std::uint32_t, const TMJobRecord* record) {
    if (record) out.jobs.push_back(copier.copy(*record));
    return true;
  });
  out.status = read ? FetchStatus::Ok : FetchStatus::Failed;
  // A failed read drops the records copied so far, so a caller sees Failed with no jobs.
  if (!read) out.jobs.clear();
  return out;
}

// The first part is handed over small, so that the first sessions start while the rest is
// copied; the parts after it are larger.
void SpoolcoreStore::read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted) {
  RecordCopier copier;
  JobsSlice part;
  // The first part is handed over at kFirstReadPart records, every later one at kReadPart.
  std::size_t part_size = kFirstReadPart;
  bool go_on = true;
  const bool read = PendingJobsRead::run(
      [&](std::uint32_t job_id, const TMJobRecord* record) {
        if (record)
          part.jobs.push_back(copier.copy(*record));
        else
          part.left_out.push_back(job_id);
        // Only built records count toward the size; left-out ids travel with whichever part they
        // fall in.
        if (part.jobs.size() >= part_size) {
          // exchange hands the filled part over and leaves an empty one in its place; slice's
          // answer decides whether the read goes on.
          go_on = slice(std::exchange(part, JobsSlice{}));
          part_size = kReadPart;
        }
        return go_on;
      },
      [&] { return go_on = go_on && (!wanted || wanted()); });
  if (!go_on) return;
  part.last = true;
  if (!read) {
    // On a failed read the records of the unfinished part are discarded and every pending id known
    // becomes the left-out list.
    part = JobsSlice{};
    part.last = true;
    part.status = FetchStatus::Failed;
    const std::optional<std::vector<std::uint32_t>> pending = pending_job_ids();
    part.pending_unknown = !pending;
    if (pending) part.left_out = *pending;
  }
  (void)slice(std::move(part));  // the last part: nothing follows it
}

JobFetch SpoolcoreStore::get_job(std::uint32_t job_id) {
  JobFetch out;
  const spoolcore::RecordBuffer buffer =
      spoolcore::fetch_records([job_id](void* bytes, std::uint32_t size, std::uint32_t* needed, std::uint32_t* count) {
        *count = 1;  // one record, when the call succeeds
        return qsaTMGetJob(job_id, bytes, size, needed);
      });
  // NoSuchJob is set before the records are checked; any other failure keeps the default Failed.
  if (buffer.result == ResultCode::UnknownObject) out.status = FetchStatus::NoSuchJob;
  const std::span<const TMJobRecord> records = buffer.records<TMJobRecord>();
  // Without a record, `out` goes back with NoSuchJob or Failed and an empty job.
  if (records.empty()) return out;
  out.status = FetchStatus::Ok;
  out.job = copy_record(records.front());
  out.job.transformation_count = read_transformation_count(job_id);
  // The whole Counted Entries key is read to find this one job's counts.
  const std::unordered_map<std::uint32_t, CountedEntries> counted = read_counted_entries();
  if (const auto found = counted.find(job_id); found != counted.end()) out.job.counted_before = found->second;
  return out;
}

std::optional<std::vector<std::uint32_t>> SpoolcoreStore::pending_job_ids() {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaEnumJobs);
  if (!buffer.ok()) return std::nullopt;
  std::vector<std::uint32_t> ids;
  for (const JobRecord& record : buffer.records<JobRecord>()) {
    // Printed, Failed and Cancelled are the final states; a job in any other state counts as
    // pending.
    const std::uint32_t state = record.CompletionStatus & QSA_JOB_STATE_MASK;
    const bool final = state == static_cast<std::uint32_t>(JobState::Printed) ||
                       state == static_cast<std::uint32_t>(JobState::Failed) ||
                       state == static_cast<std::uint32_t>(JobState::Cancelled);
    if (!final) ids.push_back(record.Id);
  }
  return ids;
}

bool SpoolcoreStore::cancel_job(std::uint32_t job_id) { return qsaCancelJob(job_id) == ResultCode::Success; }

bool SpoolcoreStore::write_together(const std::function<void()>& writes) {
  auto run = [](void* context) { (*static_cast<const std::function<void()>*>(context))(); };
  // The std::function travels as the library's void* context and `run` casts it back to call it;
  // the const_cast only fits the pointer to that parameter.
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
  // The key is opened with full access even to read, so a queue key that cannot be written also
  // gives nothing to read_queue_destinations.
  return reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kQueues, queue_id), reg::Access::All, key) ==
         reg::Status::Ok;
}

}  // namespace

std::optional<QueueDestinations> SpoolcoreStore::read_queue_destinations(std::uint32_t queue_id) {
  reg::RegKey key;
  if (!open_queue(queue_id, key)) return std::nullopt;
  QueueDestinations out;
  // A missing value reads as empty text rather than failing the whole read.
  if (key.get_string(keys::kNameValuePairs, out.options) != reg::Status::Ok) out.options.clear();
  if (key.get_string(keys::kQueueDestinations, out.listed) != reg::Status::Ok) out.listed.clear();
  return out;
}

bool SpoolcoreStore::set_queue_destinations(std::uint32_t queue_id, const std::string& listed) {
  reg::RegKey key;
  // && skips the write when the queue's key cannot be opened.
  return open_queue(queue_id, key) && key.set_string(keys::kQueueDestinations, listed) == reg::Status::Ok;
}

}  // namespace jobwarden
