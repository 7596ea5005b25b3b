/*
 * Gives each stored object its paired identifier and key name, and opens or creates its registry
 * keys. load opens the kind's key and hands it to the subclass's load_from; create_kind_key picks
 * the hive from the kind's table entry.
 */
#include "spoolcore/store/reg_object.h"

#include "spoolcore/frame/root_keys.h"
#include "spoolcore/store/object_ident.h"
#include "spoolcore/store/object_kinds.h"

namespace spoolcore {

namespace reg = platform::registry;

RegObject::RegObject(ObjectKind kind, std::uint32_t interface_version)
    : kind_(kind), interface_version_(interface_version) {}

// The key name is kept exactly as given and the identifier is derived from it; name_by_id works
// the other way, so the two always match.
void RegObject::name_by_key(std::string_view key_name) {
  key_name_ = std::string(key_name);
  id_ = ident_of_key_name(key_name);
}

void RegObject::name_by_id(std::uint32_t id) {
  id_ = id;
  key_name_ = key_name_of_ident(id);
}

bool RegObject::load() {
  reg::RegKey kind_key;
  // The && means load_from runs only once the kind's key has opened. kind_ must name a kind that
  // kind_info knows.
  return open_kind_key(*kind_info(kind_), kind_key) == reg::Status::Ok && load_from(kind_key);
}

reg::Status RegObject::open_own_key(const reg::RegKey& kind_key, reg::RegKey& out) const {
  return kind_key.open(key_name_, reg::Access::Read, out);
}

reg::Status RegObject::create_kind_key(reg::RegKey& out) const {
  const KindInfo& info = *kind_info(kind_);
  // Machine-rooted kinds are created in the machine hive and all others under the user root, at
  // the same kind path.
  if (info.root == KindRoot::Machine) return create_machine_key(kind_key_path(info), out);
  return create_user_key(kind_key_path(info), out);
}

}  // namespace spoolcore
