/*
 * Implements the registry API on top of Hive objects. A root key and subpath are split into names,
 * the root is resolved to a hive (and, for HKEY_CLASSES_ROOT, to Software\Classes in the machine
 * hive), and the hive finds, creates or removes the keys, giving RegKey handles that share the
 * hive through a shared_ptr. HKEY_USERS itself has no hive: a handle with users_root_ set answers
 * from the list of existing user hive files and forwards subkey operations to the Users root
 * functions, with the SID as the first name. Value reads hand the hive a callback that receives
 * type and bytes and records its own status, which is returned only when the hive's read
 * succeeded. Transaction and Snapshot bracket a hive's begin_transaction and end_transaction
 * calls.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "platform/identity/sid.h"
#include "platform/registry/dword_data.h"
#include "platform/registry/hive.h"
#include "platform/registry/hive_store.h"
#include "platform/registry/key_path.h"
#include "platform/registry/name_fold.h"
#include "platform/registry/subkeys_made.h"
#include "platform/registry/value_check.h"

namespace platform::registry {

// Builds handles; the one place outside RegKey that sees its fields.
struct KeyAccess {
  // Callers pass the root's display path joined with the names the hive reports back in `stored`,
  // so path_ shows the names as the hive holds them, not as the caller typed them.
  static RegKey make(std::shared_ptr<Hive> hive, std::int64_t id, Access access, std::string path) {
    RegKey key;
    key.hive_ = std::move(hive);
    key.id_ = id;
    key.access_ = access;
    key.path_ = std::move(path);
    return key;
  }
  // A HKEY_USERS handle has no hive and no id; operator bool stays true through users_root_ alone.
  static RegKey users_root(Access access) {
    RegKey key;
    key.users_root_ = true;
    key.access_ = access;
    key.path_ = std::string(root_key_name(RootKey::Users));
    return key;
  }
  // The changes below a key of a hive (not HKEY_USERS itself).
  static Status create_below(const RegKey& key, std::string_view subpath, bool exclusive, RegKey& out, bool* created);
  static Status remove_below(const RegKey& key, std::string_view subpath, Hive::Removal removal);
  // The mark moves forward to the hive's `now` only on success, so a failed call can be retried
  // with the same mark; names is cleared even on an empty handle.
  static Status made_after(const RegKey& key, std::int64_t& mark, std::vector<std::string>& names) {
    names.clear();
    if (!key.hive_) return Status::InvalidHandle;
    std::int64_t now = 0;
    const Status status = key.hive_->subkeys_made_after(key.id_, mark, names, now);
    if (status == Status::Ok) mark = now;
    return status;
  }
};

Status subkeys_made_after(const RegKey& key, std::int64_t& mark, std::vector<std::string>& names) {
  return KeyAccess::made_after(key, mark, names);
}

namespace {

// HKEY_CLASSES_ROOT resolves to this key of the machine hive.
constexpr std::string_view kClassesPath = "Software\\Classes";

// Where a path below a root key starts: the hive, the key the rest of the path is below,
// and the displayed path of that key.
struct Base {
  std::shared_ptr<Hive> hive;
  // Stays the hive root for every root key except HKEY_CLASSES_ROOT, where resolve_base moves it
  // to Software\Classes.
  std::int64_t id = Hive::kRootKey;
  std::string path;
  // Set when opening the hive made its file, so create_key can report `created` even when the key
  // itself already existed in the new file.
  bool hive_created = false;
};

bool is_text_type(ValueType type) { return type == ValueType::Sz || type == ValueType::ExpandSz; }

// A text read back always ends with a NUL, even when it was stored without one.
bool needs_nul(ValueType type, std::span<const std::byte> data) {
  // Example: Sz data 'a','b' needs one (3 bytes read back); 'a',0 and any Binary data do not;
  // empty Sz data reads back as a single NUL.
  return is_text_type(type) && (data.empty() || data.back() != std::byte{0});
}

// A value as read back: a text gains the NUL it was stored without.
void copy_value(ValueType type, std::span<const std::byte> data, Value& out) {
  out.type = type;
  out.data.assign(data.begin(), data.end());
  if (needs_nul(type, data)) out.data.push_back(std::byte{0});
}

// Sorting by folded form gives HKEY_USERS the same case-insensitive order other keys enumerate in.
// The files are listed anew on every call, so indexes shift if a hive appears or goes between
// calls.
std::vector<std::string> sorted_user_hives() {
  std::vector<std::string> sids = existing_user_hives();
  std::sort(sids.begin(), sids.end(),
            [](const std::string& a, const std::string& b) { return fold_name(a) < fold_name(b); });
  return sids;
}

// Opens the hive of a root key. A reader of the machine hive or its own hive creates the file
// when it can; when it cannot, the hive is simply empty for it.
Status hive_of_root(RootKey root, std::string_view sid, bool create, std::shared_ptr<Hive>& hive, bool* created) {
  if (root == RootKey::Users) {
    // HKEY_USERS creates a user hive only when asked to create; a plain open of a missing one
    // fails.
    return open_user_hive(sid, create ? HiveOpen::CreateIfMissing : HiveOpen::Existing, hive, created);
  }
  auto open = [&](HiveOpen mode) {
    // HKEY_CURRENT_USER is the hive of the effective uid's SID, not the real uid's.
    if (root == RootKey::CurrentUser) return open_user_hive(identity::sid_of_uid(geteuid()), mode, hive, created);
    return open_machine_hive(mode, hive, created);
  };
  if (create) return open(HiveOpen::CreateIfMissing);
  Status status = open(HiveOpen::Existing);
  if (status != Status::NotFound) return status;
  // Example: a read of HKEY_LOCAL_MACHINE with no file tries to create it; if that creation fails
  // the caller sees NotFound, not the creation error.
  return open(HiveOpen::CreateIfMissing) == Status::Ok ? Status::Ok : Status::NotFound;
}

// Resolves the root key part of a path; `names` loses the SID of an HKEY_USERS path.
Status resolve_base(RootKey root, std::vector<std::string_view>& names, bool create, Base& base) {
  std::string_view sid;
  base.path = std::string(root_key_name(root));
  if (root == RootKey::Users) {
    // Callers handle a bare HKEY_USERS first; with no names there is no SID to name a hive by.
    if (names.empty()) return Status::InvalidParameter;
    sid = names.front();
    if (!identity::is_user_sid(sid)) return Status::InvalidParameter;
    // The SID moves from the names to the display path, so the remaining names are relative to the
    // user hive's root.
    names.erase(names.begin());
    base.path = join_path(base.path, sid);
  }
  if (Status status = hive_of_root(root, sid, create, base.hive, &base.hive_created); status != Status::Ok)
    return status;
  // For every root but HKEY_CLASSES_ROOT the names are relative to the hive root.
  if (root != RootKey::ClassesRoot) return Status::Ok;
  std::vector<std::string_view> classes;
  split_key_path(kClassesPath, classes);
  // Creating makes Software\Classes when missing, non-exclusively; a plain open returns find's
  // failure when it is absent.
  if (create) return base.hive->create(Hive::kRootKey, classes, false, base.id, nullptr, nullptr);
  return base.hive->find(Hive::kRootKey, classes, base.id, nullptr);
}

Status open_or_create(RootKey root, std::string_view subpath, Access access, bool create, RegKey& out, bool* created) {
  if (created != nullptr) *created = false;
  std::vector<std::string_view> names;
  if (Status status = split_key_path(subpath, names); status != Status::Ok) return status;
  // A bare HKEY_USERS path gives the hive-less users root; it can be opened but not created.
  if (root == RootKey::Users && names.empty()) {
    if (create) return Status::InvalidParameter;
    out = KeyAccess::users_root(access);
    return Status::Ok;
  }
  Base base;
  if (Status status = resolve_base(root, names, create, base); status != Status::Ok) return status;
  // Access::All is refused before any lookup when this process may only read the hive.
  if (access == Access::All && !base.hive->writable()) return Status::AccessDenied;
  std::int64_t id = 0;
  std::string stored;
  Status status = create ? base.hive->create(base.id, names, false, id, created, &stored)
                         : base.hive->find(base.id, names, id, &stored);
  if (status != Status::Ok) return status;
  // Example: create_key(Users, "<sid>") on a user with no hive file creates the file; the key is
  // the hive root, which already exists, yet `created` comes back true.
  if (created != nullptr) *created = *created || base.hive_created;
  out = KeyAccess::make(std::move(base.hive), id, access, join_path(base.path, stored));
  return Status::Ok;
}

Status remove_key(RootKey root, std::string_view subpath, Hive::Removal removal) {
  std::vector<std::string_view> names;
  if (Status status = split_key_path(subpath, names); status != Status::Ok) return status;
  // HKU and HKU\<sid> are never deleted: nothing or a valid SID gives AccessDenied, a bad SID text
  // InvalidParameter.
  if (root == RootKey::Users && names.size() <= 1)
    return names.empty() || identity::is_user_sid(names.front()) ? Status::AccessDenied : Status::InvalidParameter;
  Base base;
  if (Status status = resolve_base(root, names, false, base); status != Status::Ok) return status;
  // This also covers a bare HKEY_CLASSES_ROOT, whose base is Software\Classes rather than a hive
  // root.
  if (names.empty()) return Status::AccessDenied;  // a root key stays
  if (!base.hive->writable()) return Status::AccessDenied;
  return base.hive->remove(base.id, names, removal);
}

std::optional<RootKey> root_of_name(std::string_view name) {
  struct Alias {
    std::string_view long_name, short_name;
    RootKey root;
  };
  static constexpr Alias kAliases[] = {
      {"HKEY_LOCAL_MACHINE", "HKLM", RootKey::LocalMachine},
      {"HKEY_CURRENT_USER", "HKCU", RootKey::CurrentUser},
      {"HKEY_USERS", "HKU", RootKey::Users},
      {"HKEY_CLASSES_ROOT", "HKCR", RootKey::ClassesRoot},
  };
  // Upper-case folding lets "hklm" or "Hkey_Local_Machine" match the upper-case table.
  std::string folded = fold_name(name);
  for (const Alias& alias : kAliases)
    if (folded == alias.long_name || folded == alias.short_name) return alias.root;
  return std::nullopt;
}

}  // namespace

std::string_view status_text(Status status) {
  switch (status) {
    case Status::Ok: return "the operation completed";
    case Status::NotFound: return "the key or value does not exist";
    case Status::AccessDenied: return "access is denied";
    case Status::InvalidHandle: return "the key handle is not open";
    case Status::InvalidParameter:
      return "a name, type or SID text is not valid, or a key would lie deeper than 512 levels";
    case Status::MoreData: return "the buffer is too small for the data";
    case Status::NoMoreItems: return "there are no more items";
    case Status::BadDatabase: return "the hive file is damaged, unreadable or owned by someone else";
    case Status::IoError: return "the hive file could not be read or written";
    case Status::KeyDeleted: return "the key has been deleted";
    case Status::Busy: return "the hive stayed locked by another process";
  }
  // Reached only by a number outside the enum, such as a Status cast from an unlisted code.
  return "unknown registry status";
}

std::string status_message(Status status) {
  std::string text(status_text(status));
  if (status == Status::BadDatabase || status == Status::IoError) text += " (" + last_hive_error() + ")";
  return text;
}

std::string_view root_key_name(RootKey root) {
  switch (root) {
    case RootKey::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RootKey::Users: return "HKEY_USERS";
    case RootKey::CurrentUser: return "HKEY_CURRENT_USER";
    case RootKey::ClassesRoot: return "HKEY_CLASSES_ROOT";
  }
  // Empty only for a RootKey value outside the enum.
  return "";
}

// Cuts at the first backslash. Example: "hku\S-1\Soft" gives Users and "S-1\Soft"; "HKLM" alone
// has no cut, so the whole text is the root name and the rest is empty.
std::optional<std::pair<RootKey, std::string>> parse_key_path(std::string_view full_path) {
  std::size_t cut = full_path.find('\\');
  auto root = root_of_name(full_path.substr(0, cut));
  if (!root) return std::nullopt;
  std::string rest = cut == std::string_view::npos ? std::string() : std::string(full_path.substr(cut + 1));
  return std::make_pair(*root, std::move(rest));
}

Status open_key(RootKey root, std::string_view subpath, Access access, RegKey& out) {
  return open_or_create(root, subpath, access, false, out, nullptr);
}

Status create_key(RootKey root, std::string_view subpath, RegKey& out, bool* created) {
  return open_or_create(root, subpath, Access::All, true, out, created);
}

Status delete_key(RootKey root, std::string_view subpath) { return remove_key(root, subpath, Hive::Removal::KeyOnly); }

Status delete_key_tree(RootKey root, std::string_view subpath) {
  return remove_key(root, subpath, Hive::Removal::Tree);
}

Status open_key(std::string_view full_path, Access access, RegKey& out) {
  auto parsed = parse_key_path(full_path);
  if (!parsed) return Status::InvalidParameter;
  return open_key(parsed->first, parsed->second, access, out);
}

Status create_key(std::string_view full_path, RegKey& out, bool* created) {
  auto parsed = parse_key_path(full_path);
  if (!parsed) return Status::InvalidParameter;
  return create_key(parsed->first, parsed->second, out, created);
}

// --- RegKey ---------------------------------------------------------------------------------

RegKey::RegKey(RegKey&&) noexcept = default;
RegKey& RegKey::operator=(RegKey&&) noexcept = default;
RegKey::~RegKey() = default;

// Looks only in the hive this handle already holds, so unlike open_key it never creates a hive
// file.
Status RegKey::open(std::string_view subpath, Access access, RegKey& out) const {
  // Here the subpath begins with the SID of a user hive.
  if (users_root_) return open_key(RootKey::Users, subpath, access, out);
  if (!hive_) return Status::InvalidHandle;
  std::vector<std::string_view> names;
  if (Status status = split_key_path(subpath, names); status != Status::Ok) return status;
  // The new handle's access depends only on the request and on the hive being writable, not on
  // this handle's own access.
  if (access == Access::All && !hive_->writable()) return Status::AccessDenied;
  std::int64_t id = 0;
  std::string stored;
  if (Status status = hive_->find(id_, names, id, &stored); status != Status::Ok) return status;
  out = KeyAccess::make(hive_, id, access, join_path(path_, stored));
  return Status::Ok;
}

Status RegKey::create(std::string_view subpath, RegKey& out, bool* created) const {
  // On HKEY_USERS the first name is a SID, so this can create a user hive file.
  if (users_root_) return create_key(RootKey::Users, subpath, out, created);
  return KeyAccess::create_below(*this, subpath, false, out, created);
}

Status RegKey::create_new(std::string_view subpath, RegKey& out) const {
  if (users_root_) return Status::AccessDenied;
  return KeyAccess::create_below(*this, subpath, true, out, nullptr);
}

Status RegKey::delete_subkey(std::string_view subpath) const {
  if (users_root_) return delete_key(RootKey::Users, subpath);
  return KeyAccess::remove_below(*this, subpath, Hive::Removal::KeyOnly);
}

Status RegKey::delete_tree(std::string_view subpath) const {
  if (users_root_) return delete_key_tree(RootKey::Users, subpath);
  return KeyAccess::remove_below(*this, subpath, Hive::Removal::Tree);
}

Status RegKey::enum_key(std::uint32_t index, std::string& name) const {
  if (users_root_) {
    // Listing and sorting happen on every call, so a walk over the indexes redoes them at each
    // step.
    std::vector<std::string> sids = sorted_user_hives();
    if (index >= sids.size()) return Status::NoMoreItems;
    name = sids[index];
    return Status::Ok;
  }
  if (!hive_) return Status::InvalidHandle;
  return hive_->subkey_at(id_, index, name);
}

Status RegKey::subkeys_with_prefix(std::string_view prefix, std::vector<std::string>& names) const {
  names.clear();
  if (users_root_) {
    // Prefix and SIDs compare in folded form, the same case-insensitive rule the hive applies to
    // other keys.
    const std::string folded = fold_name(prefix);
    for (std::string& sid : sorted_user_hives())
      if (fold_name(sid).starts_with(folded)) names.push_back(std::move(sid));
    return Status::Ok;
  }
  if (!hive_) return Status::InvalidHandle;
  return hive_->subkeys_with_prefix(id_, prefix, names);
}

Status RegKey::subkey_count(std::uint32_t& count) const {
  if (users_root_) {
    // Taken from a new listing on this call, so it can differ from an enum_key walk if hive files
    // change between calls.
    count = static_cast<std::uint32_t>(existing_user_hives().size());
    return Status::Ok;
  }
  if (!hive_) return Status::InvalidHandle;
  return hive_->subkey_count(id_, count);
}

Status RegKey::keep_subkey_values() const {
  // HKEY_USERS holds no values, so there is nothing to batch.
  if (users_root_) return Status::Ok;
  if (!hive_) return Status::InvalidHandle;
  return hive_->keep_subkey_values(id_);
}

Status RegKey::value_count(std::uint32_t& count) const {
  if (users_root_) {
    count = 0;
    return Status::Ok;
  }
  if (!hive_) return Status::InvalidHandle;
  return hive_->value_count(id_, count);
}

Status RegKey::query_value(std::string_view name, ValueInfo& info) const {
  return query_value(name, info, std::span<std::byte>());
}

Status RegKey::query_value(std::string_view name, ValueInfo& info, std::span<std::byte> buffer) const {
  if (users_root_) return Status::NotFound;
  if (!hive_) return Status::InvalidHandle;
  Status result = Status::Ok;
  Status status = hive_->read_value(id_, name, [&](ValueType type, std::span<const std::byte> data) {
    const bool add_nul = needs_nul(type, data);
    info.type = type;
    // Example: Sz data "hi" stored without a NUL reports size 3 and fills 'h','i',0; a 2-byte
    // buffer gets MoreData with size 3 in info.
    info.size = static_cast<std::uint32_t>(data.size() + (add_nul ? 1 : 0));
    if (buffer.data() == nullptr) return;  // type and size only
    if (buffer.size() < info.size) {
      result = Status::MoreData;
      return;
    }
    // Empty data is skipped because its data() may be null, which memcpy does not accept.
    if (!data.empty()) std::memcpy(buffer.data(), data.data(), data.size());
    if (add_nul) buffer[data.size()] = std::byte{0};
  });
  // A failure of the hive read wins over the callback's MoreData; on MoreData info still holds
  // type and needed size.
  return status != Status::Ok ? status : result;
}

Status RegKey::get_value(std::string_view name, Value& out) const {
  if (users_root_) return Status::NotFound;
  if (!hive_) return Status::InvalidHandle;
  return hive_->read_value(id_, name,
                           [&](ValueType type, std::span<const std::byte> data) { copy_value(type, data, out); });
}

Status RegKey::set_value(std::string_view name, ValueType type, std::span<const std::byte> data) const {
  if (users_root_) return Status::AccessDenied;
  if (!hive_) return Status::InvalidHandle;
  if (access_ != Access::All) return Status::AccessDenied;
  if (!valid_value_name(name) || check_value(type, data) != ValueCheck::Ok) return Status::InvalidParameter;
  return hive_->set_value(id_, name, type, data);
}

Status RegKey::delete_value(std::string_view name) const {
  if (users_root_) return Status::AccessDenied;
  if (!hive_) return Status::InvalidHandle;
  if (access_ != Access::All) return Status::AccessDenied;
  return hive_->delete_value(id_, name);
}

Status RegKey::enum_value(std::uint32_t index, std::string& name, Value* out) const {
  if (users_root_) return Status::NoMoreItems;
  if (!hive_) return Status::InvalidHandle;
  auto fill = [&](ValueType type, std::span<const std::byte> data) { copy_value(type, data, *out); };
  Hive::ValueReader reader(fill);
  // fill dereferences `out`, so the reader is handed to the hive only when `out` is not null.
  return hive_->value_at(id_, index, name, out != nullptr ? &reader : nullptr);
}

Status RegKey::get_string(std::string_view name, std::string& out) const {
  if (users_root_) return Status::NotFound;
  if (!hive_) return Status::InvalidHandle;
  Status result = Status::Ok;
  Status status = hive_->read_value(id_, name, [&](ValueType type, std::span<const std::byte> data) {
    if (!is_text_type(type)) {
      result = Status::InvalidParameter;
      return;
    }
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // Stops at the first NUL: stored "a",0,"b",0 gives "a"; text stored without a NUL comes back
    // whole. On a type mismatch `out` is left untouched.
    out.assign(text.substr(0, text.find('\0')));
  });
  return status != Status::Ok ? status : result;
}

Status RegKey::set_string(std::string_view name, std::string_view text, ValueType type) const {
  if (!is_text_type(type)) return Status::InvalidParameter;
  // The vector is zero-filled, so the last byte is the terminating NUL: "ab" becomes 'a','b',0 and
  // empty text a single NUL. Name, type and access checks happen in set_value.
  std::vector<std::byte> data(text.size() + 1);
  if (!text.empty()) std::memcpy(data.data(), text.data(), text.size());
  return set_value(name, type, data);
}

Status RegKey::get_dword(std::string_view name, std::uint32_t& out) const {
  if (users_root_) return Status::NotFound;
  if (!hive_) return Status::InvalidHandle;
  Status result = Status::Ok;
  Status status = hive_->read_value(id_, name, [&](ValueType type, std::span<const std::byte> data) {
    // Only a 4-byte Dword is read; any other type or size leaves `out` untouched.
    if (type != ValueType::Dword || data.size() != 4) {
      result = Status::InvalidParameter;
      return;
    }
    out = dword_value(data);
  });
  return status != Status::Ok ? status : result;
}

Status RegKey::set_dword(std::string_view name, std::uint32_t value) const {
  return set_value(name, ValueType::Dword, dword_bytes(value));
}

Status KeyAccess::create_below(const RegKey& key, std::string_view subpath, bool exclusive, RegKey& out,
                               bool* created) {
  if (!key.hive_) return Status::InvalidHandle;
  // Creating below needs a handle opened with Access::All; the new key is always opened with
  // Access::All too.
  if (key.access_ != Access::All) return Status::AccessDenied;
  std::vector<std::string_view> names;
  if (Status status = split_key_path(subpath, names); status != Status::Ok) return status;
  std::int64_t id = 0;
  std::string stored;
  // `exclusive` goes to the hive unchanged; create_new relies on the hive's answer for a key that
  // already exists.
  if (Status status = key.hive_->create(key.id_, names, exclusive, id, created, &stored); status != Status::Ok)
    return status;
  out = make(key.hive_, id, Access::All, join_path(key.path_, stored));
  return Status::Ok;
}

Status KeyAccess::remove_below(const RegKey& key, std::string_view subpath, Hive::Removal removal) {
  if (!key.hive_) return Status::InvalidHandle;
  // As with creation, removal below a key needs a handle opened with Access::All.
  if (key.access_ != Access::All) return Status::AccessDenied;
  std::vector<std::string_view> names;
  if (Status status = split_key_path(subpath, names); status != Status::Ok) return status;
  return key.hive_->remove(key.id_, names, removal);
}

// --- Transaction ----------------------------------------------------------------------------

Transaction::Transaction(const RegKey& any_key_of_the_hive) : hive_(any_key_of_the_hive.hive_) {
  // With no hive the transaction counts as done: the destructor does nothing and commit returns
  // InvalidHandle.
  if (!hive_) {
    status_ = Status::InvalidHandle;
    done_ = true;
    return;
  }
  status_ = hive_->begin_transaction(Hive::Scope::Write);
  // A failed begin also counts as done, leaving nothing to end; commit then returns that failure.
  done_ = status_ != Status::Ok;
}

Transaction::~Transaction() {
  // Rolls back only a transaction that began and was never committed.
  if (!done_) hive_->end_transaction(false);
}

Status Transaction::commit() {
  // A second commit returns InvalidHandle; a commit after a failed begin returns the begin's
  // failure.
  if (done_) return status_ == Status::Ok ? Status::InvalidHandle : status_;
  // Set before ending, so the destructor never ends the transaction again, even when the commit
  // fails.
  done_ = true;
  return hive_->end_transaction(true);
}

// --- Snapshot -------------------------------------------------------------------------------

Snapshot::Snapshot(const RegKey& any_key_of_the_hive) : hive_(any_key_of_the_hive.hive_) {
  status_ = hive_ ? hive_->begin_transaction(Hive::Scope::Snapshot) : Status::InvalidHandle;
}

Snapshot::~Snapshot() {
  // Only a snapshot that began is ended; since it made no writes, it is ended with true.
  if (status_ == Status::Ok) hive_->end_transaction(true);
}

}  // namespace platform::registry
