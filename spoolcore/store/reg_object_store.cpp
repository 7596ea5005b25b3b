#include "spoolcore/store/reg_object_store.h"

#include <cstdio>
#include <string>
#include <vector>

#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/store/object_ident.h"
#include "spoolcore/store/object_kinds.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// Names that do not fit a 256-byte name buffer are none of ours: no object for them.
constexpr std::size_t kMaxKeyName = 255;

// The subkeys whose names may spell `id`, in enumeration order, read without enumerating the
// others: the names that begin with its hexadecimal digits, and those that begin with a zero
// (leading zeros do not change a number; all of them sort before any other digit). False for
// 0 and 0xFFFFFFFF, which names of every form can spell.
bool names_spelling(const reg::RegKey& kind_key, std::uint32_t id, std::vector<std::string>& names) {
  if (id == 0 || id == 0xFFFFFFFFu) return false;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(id));
  std::vector<std::string> with_digits;
  if (kind_key.subkeys_with_prefix("0", names) != reg::Status::Ok) return false;
  if (kind_key.subkeys_with_prefix(digits, with_digits) != reg::Status::Ok) return false;
  names.insert(names.end(), with_digits.begin(), with_digits.end());
  return true;
}

}  // namespace

std::vector<std::string> RegObjectStore::object_key_names(const reg::RegKey& kind_key, const std::uint32_t* only_id) {
  std::vector<std::string> names;
  if (!only_id || !names_spelling(kind_key, *only_id, names)) {
    names.clear();
    std::string name;
    for (std::uint32_t index = 0;; ++index) {
      reg::Status status = kind_key.enum_key(index, name);
      if (status == reg::Status::NoMoreItems) break;
      // A failure of the key itself would repeat at every index: stop there.
      if (status != reg::Status::Ok && status != reg::Status::MoreData) break;
      if (status == reg::Status::Ok) names.push_back(name);
    }
  }
  std::erase_if(names, [&](const std::string& name) {
    return name.size() > kMaxKeyName || (only_id && ident_of_key_name(name) != *only_id);
  });
  return names;
}

void RegObjectStore::clear() {
  while (!objects_.empty()) objects_.pop_back();
}

bool RegObjectStore::reload_kind(ObjectKind kind) { return load_kind(kind, nullptr); }

bool RegObjectStore::reload_kind(ObjectKind kind, const std::function<bool()>& go_on) {
  return load_kind(kind, nullptr, go_on);
}

bool RegObjectStore::reload_kind_matching(ObjectKind kind, std::uint32_t id) { return load_kind(kind, &id); }

bool RegObjectStore::load_kind(ObjectKind kind, const std::uint32_t* only_id, const std::function<bool()>& go_on) {
  clear();
  const KindInfo* info = kind_info(kind);
  if (!info) return false;
  reg::RegKey key;
  if (open_kind_key(*info, key) != reg::Status::Ok) return false;

  // One consistent view of the hive for the whole reload, and one lock of its file.
  reg::Snapshot snapshot(key);
  // Every object's values at once; a lookup reads only its own key's.
  if (!only_id) key.keep_subkey_values();
  const std::uint32_t version = process_state().interface_version;
  std::size_t loaded = 0;
  for (const std::string& name : object_key_names(key, only_id)) {
    if (!info->from_key) continue;
    if (go_on && loaded++ % kLoadsBetweenAsks == 0 && !go_on()) {
      key = reg::RegKey();
      clear();
      return false;
    }
    objects_.push_back(info->from_key(key, name, version));
  }
  key = reg::RegKey();

  for (std::size_t i = objects_.size(); i-- > 0;)
    if (!objects_[i]->is_loaded()) objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

RegObject* RegObjectStore::find_object(ObjectKind kind, std::uint32_t id, bool last) {
  const KindInfo* info = kind_info(kind);
  if (!info || !info->found_by_id) {
    // Nothing to find, but the store is reloaded all the same, as by every lookup: whether it
    // loads changes nothing of the answer.
    (void)reload_kind(kind);
    return nullptr;
  }
  if (!reload_kind_matching(kind, id)) return nullptr;
  RegObject* found = nullptr;
  for (const auto& object : objects_) {
    if (object->id() != id) continue;
    found = object.get();
    if (!last) break;
  }
  return found;
}

RegObject* RegObjectStore::find_stored_object(ObjectKind kind, std::uint32_t id) { return find_object(kind, id, true); }

RegObject* RegObjectStore::find_first_object(ObjectKind kind, std::uint32_t id) { return find_object(kind, id, false); }

std::uint64_t RegObjectStore::packed_size_all() const {
  std::uint64_t total = 0;
  for (const auto& object : objects_) total += object->packed_size();
  return total;
}

std::uint32_t RegObjectStore::pack_all_objects(std::byte* buffer, std::uint32_t size) const {
  // Each object's texts start where the free space ends, so the first object's texts end at
  // the buffer's end and each later object's lie directly below.
  std::byte* record = buffer;
  std::uint32_t free_bytes = size;
  for (const auto& object : objects_) {
    std::uint32_t string_bytes = 0;
    object->pack(record, free_bytes, string_bytes);
    const std::uint32_t record_bytes = object->record_size();
    record += record_bytes;
    free_bytes -= record_bytes + string_bytes;
  }
  return static_cast<std::uint32_t>(objects_.size());
}

bool RegObjectStore::modify_from_record(ObjectKind kind, const void* record) {
  const KindInfo* info = kind_info(kind);
  if (!info || !info->from_record || !record) return false;
  std::unique_ptr<RegObject> object = info->from_record(record, process_state().interface_version);
  if (!object->is_loaded()) return false;
  if (!object->save()) return false;
  clear();
  return true;
}

bool RegObjectStore::delete_object_key(std::string_view path) { return delete_user_key(path) == reg::Status::Ok; }

}  // namespace spoolcore
