// The exports that serve stored objects of every kind: the seven enumerations, the four
// modify functions, new identifiers and the lending lookup.

#include <cstddef>
#include <limits>

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/object_ident.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_object_store.h"

using namespace spoolcore;

namespace {

// Reloads the kind into the store before sizing, so the size and the packed records both come from
// that reload. needed is set before the buffer is checked, so a caller that gets MoreData learns
// the size for a second call. A total above the uint32 range fails without setting needed or
// count.
ResultCode enumerate(ObjectKind kind, void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  RegObjectStore* store = object_store();
  if (!store || !store->reload_kind(kind)) return ResultCode::Failure;
  const std::uint64_t total = store->packed_size_all();
  if (total > std::numeric_limits<uint32_t>::max()) return ResultCode::Failure;
  set_out(needed, static_cast<uint32_t>(total));
  // A missing buffer is treated as size zero, so any nonzero total answers MoreData; for example
  // total 120, size 500 and a null buffer give MoreData with needed 120.
  if (!buffer) size = 0;  // no buffer takes nothing
  if (total > size) return ResultCode::MoreData;
  // count is set only on this path, from what pack_all_objects reports.
  set_out(count, store->pack_all_objects(static_cast<std::byte*>(buffer), size));
  return ResultCode::Success;
}

// Delete reaches the key by the kind's key prefix plus the key name of id, without the store's
// loaded objects. Add and Modify go through the store from the record.
ResultCode modify(ObjectKind kind, uint32_t id, const void* record, ModOperation operation) {
  RegObjectStore* store = object_store();
  if (!store) return ResultCode::Failure;
  switch (operation) {
    case ModOperation::Delete:
      return RegObjectStore::delete_object_key(kind_key_prefix(*kind_info(kind)) + key_name_of_ident(id))
                 ? ResultCode::Success
                 : ResultCode::Failure;
    case ModOperation::Modify:
    case ModOperation::Add:
      // The record's Id names the key; the id argument is not used.
      return store->modify_from_record(kind, record) ? ResultCode::Success : ResultCode::Failure;
  }
  // An operation value outside the three listed here ends up at this line and returns Success
  // without touching the store.
  return ResultCode::Success;
}

}  // namespace

extern "C" {

// Each of the seven enumeration exports passes only its kind to enumerate and shares its needed,
// MoreData and count behaviour.
SPOOLCORE_API ResultCode qsaEnumQueues(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  return enumerate(ObjectKind::Queue, buffer, size, needed, count);
}

SPOOLCORE_API ResultCode qsaEnumDestinations(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  return enumerate(ObjectKind::Destination, buffer, size, needed, count);
}

SPOOLCORE_API ResultCode qsaEnumTxformations(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  return enumerate(ObjectKind::Transformation, buffer, size, needed, count);
}

SPOOLCORE_API ResultCode qsaEnumFileAssocs(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  return enumerate(ObjectKind::FileAssoc, buffer, size, needed, count);
}

SPOOLCORE_API ResultCode qsaEnumHosts(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  return enumerate(ObjectKind::Host, buffer, size, needed, count);
}

SPOOLCORE_API ResultCode qsaEnumProtocols(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  return enumerate(ObjectKind::Protocol, buffer, size, needed, count);
}

SPOOLCORE_API ResultCode qsaEnumJobs(void* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  return enumerate(ObjectKind::Job, buffer, size, needed, count);
}

// Each of the four modify exports passes only its kind; id matters only for Delete.
SPOOLCORE_API ResultCode qsaModQueue(uint32_t id, const QueueRecord* record, ModOperation operation) {
  return modify(ObjectKind::Queue, id, record, operation);
}

SPOOLCORE_API ResultCode qsaModDestination(uint32_t id, const DestinationRecord* record, ModOperation operation) {
  return modify(ObjectKind::Destination, id, record, operation);
}

SPOOLCORE_API ResultCode qsaModFileAssoc(uint32_t id, const FileAssocRecord* record, ModOperation operation) {
  return modify(ObjectKind::FileAssoc, id, record, operation);
}

SPOOLCORE_API ResultCode qsaModHost(uint32_t id, const HostRecord* record, ModOperation operation) {
  return modify(ObjectKind::Host, id, record, operation);
}

// An unknown kind, or one that does not take new identifiers, gives BadKind before id is checked;
// a null id then gives Failure.
SPOOLCORE_API ResultCode qsaGetNewIdent(ObjectKind kind, uint32_t* id) {
  const KindInfo* info = kind_info(kind);
  if (!info || !info->takes_new_idents) return ResultCode::BadKind;
  if (!id) return ResultCode::Failure;
  *id = new_object_ident(kind);
  return ResultCode::Success;
}

// Answers null when there is no store, and otherwise gives whatever the store's first match for
// kind and id is.
SPOOLCORE_API const void* qsaFindObject(ObjectKind kind, uint32_t id) {
  RegObjectStore* store = object_store();
  return store ? store->find_first_object(kind, id) : nullptr;
}

}  // extern "C"
