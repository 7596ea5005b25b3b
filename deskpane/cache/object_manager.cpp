#include "deskpane/cache/object_manager.h"

#include <algorithm>
#include <limits>

#include "deskpane/cache/record_fields.h"
#include "deskpane/cache/stored_job_ids.h"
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

// Jobs are listed in ascending id order, as the library enumerates them.
ObjectList<TcvnJob>::iterator job_place(ObjectList<TcvnJob>& jobs, std::uint32_t id) {
  return std::lower_bound(jobs.begin(), jobs.end(), id,
                          [](const std::unique_ptr<TcvnJob>& job, std::uint32_t wanted) { return job->Id < wanted; });
}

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
  const spoolcore::RecordBuffer buffer =
      spoolcore::fetch_records(qsaEnumJobs, job_list_bytes_ ? size_hint_after(job_list_bytes_) : 0);
  job_list_bytes_ = buffer.ok() ? buffer.needed : 0;
  for (const JobRecord& record : buffer.records<JobRecord>()) {
    auto job = std::make_unique<TcvnJob>();
    copy_from_record(kJobFields, record, *job);
    job->SubmitTime = unix_time_to_local_date_time(record.SubmitTime);
    job->submit_seconds = record.SubmitTime;
    job->CompleteTime = unix_time_to_local_date_time(record.CompleteTime);
    job->PrintTime = unix_time_to_local_date_time(record.PrintTime);
    JobObjects.push_back(std::move(job));
  }
}

TcvnJob* TcvnObjectMgr::refresh_job(std::uint32_t id) {
  auto place = job_place(JobObjects, id);
  const bool listed = place != JobObjects.end() && (*place)->Id == id;
  const auto* lent = static_cast<const spoolcore::RegJob*>(qsaFindObject(ObjectKind::Job, id));
  if (!lent) {
    if (listed) JobObjects.erase(place);
    return nullptr;
  }
  std::unique_ptr<TcvnJob> job = job_of(id, lent->values());
  TcvnJob* kept = job.get();
  if (listed) {
    *place = std::move(job);
  } else {
    JobObjects.insert(place, std::move(job));
  }
  return kept;
}

// Both lists are in ascending id order: one walk through them finds what differs.
std::optional<std::vector<std::uint32_t>> TcvnObjectMgr::refresh_job_ids() {
  const std::optional<std::vector<std::uint32_t>> stored = stored_job_ids();
  if (!stored) return std::nullopt;
  const auto by_id = [](const std::unique_ptr<TcvnJob>& a, const std::unique_ptr<TcvnJob>& b) { return a->Id < b->Id; };
  if (!std::is_sorted(JobObjects.begin(), JobObjects.end(), by_id))
    std::sort(JobObjects.begin(), JobObjects.end(), by_id);
  std::vector<std::uint32_t> gone, added;
  auto listed = JobObjects.begin();
  for (std::uint32_t id : *stored) {
    while (listed != JobObjects.end() && (*listed)->Id < id) gone.push_back((*listed++)->Id);
    if (listed != JobObjects.end() && (*listed)->Id == id) {
      ++listed;
    } else {
      added.push_back(id);
    }
  }
  for (; listed != JobObjects.end(); ++listed) gone.push_back((*listed)->Id);
  if (!gone.empty()) {
    std::erase_if(JobObjects, [&gone](const std::unique_ptr<TcvnJob>& job) {
      return std::binary_search(gone.begin(), gone.end(), job->Id);
    });
  }
  for (std::uint32_t id : added) refresh_job(id);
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
TcvnJob* TcvnObjectMgr::FindJob(std::uint32_t id) const { return find_in(JobObjects, id); }

TcvnQueue* TcvnObjectMgr::new_queue() { return append_new(QueueObjects, ObjectKind::Queue); }
TcvnDestination* TcvnObjectMgr::new_destination() { return append_new(DestinationObjects, ObjectKind::Destination); }

TcvnHost* TcvnObjectMgr::new_host() {
  TcvnHost* host = append_new(HostObjects, ObjectKind::Host);
  if (host) host->Timeout = TcvnHost::kNewHostTimeout;
  return host;
}

}  // namespace deskpane
