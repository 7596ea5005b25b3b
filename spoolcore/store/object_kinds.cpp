/*
 * Keeps one KindInfo per object kind in a fixed array that kind_info indexes by the enum's number,
 * so the entries must stay in ObjectKind order. Each entry pairs the kind's key under the product
 * path with its root, two flags and two builders: one loads an object from a subkey, the other
 * builds it from a caller's record. Transformation, Job and Protocol have no record builder.
 * Protocol is the only kind kept in the machine root.
 */
#include "spoolcore/store/object_kinds.h"

#include <array>

#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/reg_destination.h"
#include "spoolcore/store/reg_file_assoc.h"
#include "spoolcore/store/reg_host.h"
#include "spoolcore/store/reg_job.h"
#include "spoolcore/store/reg_protocol.h"
#include "spoolcore/store/reg_queue.h"
#include "spoolcore/store/reg_transformation.h"

namespace spoolcore {

namespace {

template <class T>
std::unique_ptr<RegObject> load_from_key(const platform::registry::RegKey& kind_key, std::string_view key_name,
                                         std::uint32_t interface_version) {
  // Instantiated once per class in the table, so each entry holds a plain function pointer of the
  // form KindInfo::from_key expects.
  return std::make_unique<T>(kind_key, key_name, interface_version);
}

template <class T, class Record>
std::unique_ptr<RegObject> fill_from_record(const void* record, std::uint32_t interface_version) {
  // read_record<Record> turns the untyped caller pointer into the kind's record type before the
  // object is constructed from it.
  return std::make_unique<T>(read_record<Record>(record), interface_version);
}

// Indexed by the kind's number. A kind without a class enumerates as empty.
const std::array<KindInfo, 7> kKinds{{
    {ObjectKind::Queue, store_keys::kQueues, KindRoot::User, true, true, load_from_key<RegQueue>,
     fill_from_record<RegQueue, QueueRecord>},
    {ObjectKind::Destination, store_keys::kDestinations, KindRoot::User, true, true, load_from_key<RegDestination>,
     fill_from_record<RegDestination, DestinationRecord>},
    {ObjectKind::Transformation, store_keys::kTransformations, KindRoot::User, false, false,
     load_from_key<RegTransformation>, nullptr},
    {ObjectKind::FileAssoc, store_keys::kFileAssociations, KindRoot::User, false, true, load_from_key<RegFileAssoc>,
     fill_from_record<RegFileAssoc, FileAssocRecord>},
    {ObjectKind::Host, store_keys::kHosts, KindRoot::User, true, true, load_from_key<RegHost>,
     fill_from_record<RegHost, HostRecord>},
    {ObjectKind::Job, store_keys::kJobs, KindRoot::User, true, false, load_from_key<RegJob>, nullptr},
    {ObjectKind::Protocol, store_keys::kProtocols, KindRoot::Machine, true, false, load_from_key<RegProtocol>, nullptr},
}};

}  // namespace

const KindInfo* kind_info(ObjectKind kind) {
  auto index = static_cast<std::uint32_t>(kind);
  // A number of 7 or more gives null instead of reading past the array.
  return index < kKinds.size() ? &kKinds[index] : nullptr;
}

std::string kind_key_path(const KindInfo& kind) { return product_path(kind.key); }

// The trailing separator lets callers append an identifier's key name directly.
std::string kind_key_prefix(const KindInfo& kind) { return kind_key_path(kind) + "\\"; }

platform::registry::Status open_kind_key(const KindInfo& kind, platform::registry::RegKey& out) {
  const std::string path = kind_key_path(kind);
  if (kind.root == KindRoot::Machine) return open_machine_key(path, platform::registry::Access::Read, out);
  return open_user_key(path, platform::registry::Access::Read, out);
}

}  // namespace spoolcore
