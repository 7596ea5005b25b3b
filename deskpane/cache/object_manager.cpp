#include "deskpane/cache/object_manager.h"

#include <algorithm>
#include <limits>

#include "deskpane/cache/record_fields.h"
#include "deskpane/cache/stored_job_ids.h"
#include "spoolcore/private/job_record_reading.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/lent_objects.h"

namespace deskpane {
namespace {

using EnumFunction = ResultCode (*)(void*, uint32_t, uint32_t*, uint32_t*);

// A buffer size for listing again a list that took `needed` bytes: room for some more objects.
std::uint32_t size_hint_after(std::uint32_t needed) {
  const std::uint64_t hint = std::uint64_t{needed} + needed / 8 + 4096;
  return hint > std::numeric_limits<std::uint32_t>::max() ? needed : static_cast<std::uint32_t>(hint);
}

template <class Object, class Record, std::size_t N>
void load_list(ObjectList<Object>& list, EnumFunction function,
               const std::array<RecordField<Object, Record>, N>& table) {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(function);
  for (const Record& record : buffer.records<Record>()) {
    auto object = std::make_unique<Object>();
    copy_from_record(table, record, *object);
    object->split_texts();
    list.push_back(std::move(object));
  }
}

template <class Object, class Record, std::size_t N>
bool apply_list(const ObjectList<Object>& list, ResultCode (*modify)(uint32_t, const Record*, ModOperation),
                const std::array<RecordField<Object, Record>, N>& table) {
  bool all_taken = true;
  for (const auto& object : list) {
    object->join_texts();
    const Record record = pack_record(table, *object);
    // What the library took is no longer a change: a later apply must not send it again (it
    // would undo what others wrote since). A deleted object stays hidden, and as it is no longer
    // stored it counts as new, which nothing sends.
    if (object->Flags & TcvnObject::kDeleted) {
      if (object->Flags & TcvnObject::kNew) continue;
      if (modify(object->Id, nullptr, ModOperation::Delete) == ResultCode::Success)
        object->Flags = TcvnObject::kDeleted | TcvnObject::kNew;
      else
        all_taken = false;
    } else if (object->Flags & TcvnObject::kModified) {
      const ModOperation operation = (object->Flags & TcvnObject::kNew) ? ModOperation::Add : ModOperation::Modify;
      if (modify(object->Id, &record, operation) == ResultCode::Success)
        object->Flags = 0;
      else
        all_taken = false;
    }
  }
  return all_taken;
}

template <class Object>
Object* find_in(const ObjectList<Object>& list, std::uint32_t id) {
  for (const auto& object : list) {
    if (object->Id == id) return object->is_deleted() ? nullptr : object.get();
  }
  return nullptr;
}

template <class Object>
Object* append_new(ObjectList<Object>& list, ObjectKind kind) {
  std::uint32_t id = 0;
  if (qsaGetNewIdent(kind, &id) != ResultCode::Success || id == 0) return nullptr;
  auto object = std::make_unique<Object>();
  object->Id = id;
  object->Flags = TcvnObject::kNew;
  list.push_back(std::move(object));
  return list.back().get();
}

// A job as the library lends it; every text copied.
std::unique_ptr<TcvnJob> job_of(std::uint32_t id, const spoolcore::JobValues& values) {
  auto job = std::make_unique<TcvnJob>();
  job->Id = id;
  job->Name = values.name;
  job->SubmitTime = unix_time_to_local_date_time(values.submit_time);
  job->submit_seconds = values.submit_time;
  job->CompleteTime = unix_time_to_local_date_time(values.complete_time);
  job->PrintTime = unix_time_to_local_date_time(values.print_time);
  job->UserName = values.user_name;
  job->HostName = values.host_name;
  job->FilePath = values.file_path;
  job->DynaDest = values.dyna_dest;
  job->DynaDestAttrs = values.dyna_dest_attrs;
  job->CompletionStatus = values.completion_status;
  job->QueueID = values.queue_id;
  job->HostID = values.host_id;
  return job;
}

// A job as the library packs it into a record; every text copied.
std::unique_ptr<TcvnJob> job_of(const JobRecord& record) {
  auto job = std::make_unique<TcvnJob>();
  copy_from_record(kJobFields, record, *job);
  job->SubmitTime = unix_time_to_local_date_time(record.SubmitTime);
  job->submit_seconds = record.SubmitTime;
  job->CompleteTime = unix_time_to_local_date_time(record.CompleteTime);
  job->PrintTime = unix_time_to_local_date_time(record.PrintTime);
  return job;
}

// Jobs are listed in ascending id order, as the library enumerates them.
ObjectList<TcvnJob>::iterator job_place(ObjectList<TcvnJob>& jobs, std::uint32_t id) {
  return std::lower_bound(jobs.begin(), jobs.end(), id,
                          [](const std::unique_ptr<TcvnJob>& job, std::uint32_t wanted) { return job->Id < wanted; });
}

// The job with the id put in its place (added or replaced), or taken out when it is null.
TcvnJob* place_job(ObjectList<TcvnJob>& jobs, std::uint32_t id, std::unique_ptr<TcvnJob> job) {
  auto place = job_place(jobs, id);
  const bool listed = place != jobs.end() && (*place)->Id == id;
  if (!job) {
    if (listed) jobs.erase(place);
    return nullptr;
  }
  TcvnJob* kept = job.get();
  if (listed) {
    *place = std::move(job);
  } else {
    jobs.insert(place, std::move(job));
  }
  return kept;
}

bool job_before(const std::unique_ptr<TcvnJob>& a, const std::unique_ptr<TcvnJob>& b) { return a->Id < b->Id; }

// Objects are freed from the last to the first, as they were built.
template <class Object>
void free_list(ObjectList<Object>& list) {
  while (!list.empty()) list.pop_back();
}

}  // namespace

TcvnObjectMgr::TcvnObjectMgr() { LoadAll(); }

void TcvnObjectMgr::LoadAll() {
  LoadQueues();
  LoadFileAssocs();
  LoadDestinations();
  LoadHosts();
  LoadProtocols();
  LoadJobs();
}

void TcvnObjectMgr::FreeAll() {
  free_list(QueueObjects);
  free_list(FileAssocObjects);
  free_list(DestinationObjects);
  free_list(HostObjects);
  free_list(ProtocolObjects);
  free_list(JobObjects);
}

void TcvnObjectMgr::Reload() {
  FreeAll();
  LoadAll();
}

void TcvnObjectMgr::ReloadJobs() {
  free_list(JobObjects);
  LoadJobs();
}

// Once in order, the list stays so: every job put in later goes to its place. Walking ten
// thousand jobs to check the order costs as much as reading a few jobs.
void TcvnObjectMgr::keep_jobs_by_id() {
  if (jobs_by_id_) return;
  if (!std::is_sorted(JobObjects.begin(), JobObjects.end(), job_before))
    std::sort(JobObjects.begin(), JobObjects.end(), job_before);
  jobs_by_id_ = true;
}

void TcvnObjectMgr::LoadQueues() { load_list(QueueObjects, qsaEnumQueues, kQueueFields); }
void TcvnObjectMgr::LoadFileAssocs() { load_list(FileAssocObjects, qsaEnumFileAssocs, kFileAssocFields); }
void TcvnObjectMgr::LoadDestinations() { load_list(DestinationObjects, qsaEnumDestinations, kDestinationFields); }
void TcvnObjectMgr::LoadHosts() { load_list(HostObjects, qsaEnumHosts, kHostFields); }

// A protocol whose definitions do not parse ends the list there.
void TcvnObjectMgr::LoadProtocols() {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaEnumProtocols);
  for (const ProtocolRecord& record : buffer.records<ProtocolRecord>()) {
    auto defs = parse_defs(record.NameValueDefs ? record.NameValueDefs : "");
    if (!defs) return;
    auto protocol = std::make_unique<TcvnProtocol>();
    copy_from_record(kProtocolFields, record, *protocol);
    protocol->DefList = std::move(*defs);
    ProtocolObjects.push_back(std::move(protocol));
  }
}

void TcvnObjectMgr::LoadJobs() {
  // Taken before the list: a job added meanwhile is both listed and made after the mark.
  const std::optional<std::int64_t> mark = job_keys_mark();
  const spoolcore::RecordBuffer buffer =
      spoolcore::fetch_records(qsaEnumJobs, job_list_bytes_ ? size_hint_after(job_list_bytes_) : 0);
  job_list_bytes_ = buffer.ok() ? buffer.needed : 0;
  for (const JobRecord& record : buffer.records<JobRecord>()) JobObjects.push_back(job_of(record));
  // The enumeration is in key name order, which is id order for the names the library gives.
  jobs_by_id_ = std::is_sorted(JobObjects.begin(), JobObjects.end(), job_before);
  if (buffer.ok()) job_key_mark_ = mark;
}

TcvnJob* TcvnObjectMgr::refresh_job(std::uint32_t id) {
  keep_jobs_by_id();
  const auto* lent = static_cast<const spoolcore::RegJob*>(qsaFindObject(ObjectKind::Job, id));
  return place_job(JobObjects, id, lent ? job_of(id, lent->values()) : nullptr);
}

bool TcvnObjectMgr::refresh_jobs(const std::vector<std::uint32_t>& ids) {
  if (ids.empty()) return true;
  keep_jobs_by_id();
  struct Read {
    ObjectList<TcvnJob>& jobs;
    static std::uint8_t take(std::uint32_t id, const JobRecord* record, void* context) {
      Read& read = *static_cast<Read*>(context);
      place_job(read.jobs, id, record ? job_of(*record) : nullptr);
      return 1;
    }
  } read{JobObjects};
  return qsaReadJobRecords(ids.data(), static_cast<std::uint32_t>(ids.size()), &Read::take, &read) ==
         ResultCode::Success;
}

std::optional<std::vector<std::uint32_t>> TcvnObjectMgr::refresh_job_ids() {
  if (job_key_mark_) {
    if (auto added = jobs_made_since(*job_key_mark_)) return added;
  }
  return refresh_all_job_ids();
}

// The jobs whose keys were made since the last look. Jobs that went meanwhile (deleted by
// another program, which tells nobody) leave the store holding fewer keys than the jobs listed
// and the new ones: then every name is listed. Nothing when the store cannot be read.
std::optional<std::vector<std::uint32_t>> TcvnObjectMgr::jobs_made_since(std::int64_t mark) {
  const std::optional<NewJobIds> made = stored_job_ids_since(mark);
  if (!made) return std::nullopt;
  std::vector<std::uint32_t> added;
  for (std::uint32_t id : made->ids) {
    if (!FindJob(id)) added.push_back(id);
  }
  if (made->stored != JobObjects.size() + added.size()) return std::nullopt;
  if (!refresh_jobs(added)) return std::nullopt;
  // A new key whose job could not be read yet (being written) is looked for again next time.
  if (std::all_of(added.begin(), added.end(), [this](std::uint32_t id) { return FindJob(id) != nullptr; }))
    job_key_mark_ = made->mark;
  return added;
}

// Both lists are in ascending id order: one walk through them finds what differs.
std::optional<std::vector<std::uint32_t>> TcvnObjectMgr::refresh_all_job_ids() {
  const std::optional<StoredJobIds> stored = stored_job_ids();
  if (!stored) return std::nullopt;
  keep_jobs_by_id();
  std::vector<std::uint32_t> gone, added;
  auto listed = JobObjects.begin();
  for (std::uint32_t id : stored->ids) {
    while (listed != JobObjects.end() && (*listed)->Id < id) gone.push_back((*listed++)->Id);
    if (listed != JobObjects.end() && (*listed)->Id == id) {
      ++listed;
    } else {
      added.push_back(id);
    }
  }
  for (; listed != JobObjects.end(); ++listed) gone.push_back((*listed)->Id);
  if (!refresh_jobs(added)) return std::nullopt;
  if (!gone.empty()) {
    std::erase_if(JobObjects, [&gone](const std::unique_ptr<TcvnJob>& job) {
      return std::binary_search(gone.begin(), gone.end(), job->Id);
    });
  }
  job_key_mark_ = stored->mark;
  gone.insert(gone.end(), added.begin(), added.end());
  return gone;
}

bool TcvnObjectMgr::ApplyChanges() const {
  // Every list is sent, also after a refusal.
  const bool queues = apply_list(QueueObjects, qsaModQueue, kQueueFields);
  const bool file_assocs = apply_list(FileAssocObjects, qsaModFileAssoc, kFileAssocFields);
  const bool destinations = apply_list(DestinationObjects, qsaModDestination, kDestinationFields);
  const bool hosts = apply_list(HostObjects, qsaModHost, kHostFields);
  return queues && file_assocs && destinations && hosts;
}

TcvnQueue* TcvnObjectMgr::FindQueue(std::uint32_t id) const { return find_in(QueueObjects, id); }
TcvnDestination* TcvnObjectMgr::FindDestination(std::uint32_t id) const { return find_in(DestinationObjects, id); }
TcvnHost* TcvnObjectMgr::FindHost(std::uint32_t id) const { return find_in(HostObjects, id); }
TcvnProtocol* TcvnObjectMgr::FindProtocol(std::uint32_t id) const { return find_in(ProtocolObjects, id); }

// Thousands of jobs in id order are searched by halves; a list out of that order (keys the
// library did not name) from the start.
TcvnJob* TcvnObjectMgr::FindJob(std::uint32_t id) const {
  if (!jobs_by_id_) return find_in(JobObjects, id);
  const auto place =
      std::lower_bound(JobObjects.begin(), JobObjects.end(), id,
                       [](const std::unique_ptr<TcvnJob>& job, std::uint32_t wanted) { return job->Id < wanted; });
  if (place == JobObjects.end() || (*place)->Id != id || (*place)->is_deleted()) return nullptr;
  return place->get();
}

TcvnQueue* TcvnObjectMgr::new_queue() { return append_new(QueueObjects, ObjectKind::Queue); }
TcvnDestination* TcvnObjectMgr::new_destination() { return append_new(DestinationObjects, ObjectKind::Destination); }

TcvnHost* TcvnObjectMgr::new_host() {
  TcvnHost* host = append_new(HostObjects, ObjectKind::Host);
  if (host) host->Timeout = TcvnHost::kNewHostTimeout;
  return host;
}

}  // namespace deskpane
