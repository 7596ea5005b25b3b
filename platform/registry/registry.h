#pragma once
// The registry: a tree of keys with typed values, one SQLite database per hive.
//
// Behaviour callers rely on (the NT rules):
// - key and value names are case-insensitive and keep the case they were created with;
// - subkeys and values enumerate by index in case-insensitive name order, stable between calls;
// - creating a key creates its missing parents; deleting a key with subkeys, or a missing
//   key, fails;
// - a query reports type and size; a buffer that is too small gives MoreData and the size
//   needed; the default value of a key has the empty name;
// - a REG_SZ or REG_EXPAND_SZ read back always ends with a NUL;
// - every single write is atomic and durable when it returns; a Transaction makes a
//   read-modify-write of one hive atomic against every other process. Any number of
//   processes may use a hive at once.
//
// Root keys: HKEY_LOCAL_MACHINE (the machine hive), HKEY_USERS (each direct subkey is a
// user hive named by its SID text), HKEY_CURRENT_USER (the hive of the effective user) and
// HKEY_CLASSES_ROOT (HKEY_LOCAL_MACHINE\Software\Classes). Paths use "\" between names.
//
// Hive files (platform/paths): the machine hive is readable by all (others read the copy its
// owner publishes after each change) and writable by its owner (root, or the owner of a
// PELLANOR_ROOT state root); a user's hive is private to that user
// (mode 0600). A file owned by anyone else is refused with BadDatabase. A key opened with
// Access::All in a hive that this process may only read gives AccessDenied.
//
// Cost: each read outside a Snapshot or Transaction locks the hive file on its own (a few
// system calls). Code that reads many keys at once (every enumeration that loads each
// subkey's values) does it inside a Snapshot, which is many times faster.
//
// Handles are bound to the process that opened them: a child made by fork() opens its keys
// anew.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Status codes keep the numbers of the Windows error codes that callers compare against.
enum class Status : std::uint32_t {
  Ok = 0,
  NotFound = 2,           // ERROR_FILE_NOT_FOUND: missing key or value
  AccessDenied = 5,       // ERROR_ACCESS_DENIED: read-only handle, no rights, key has subkeys
  InvalidHandle = 6,      // ERROR_INVALID_HANDLE: a closed or empty key handle
  InvalidParameter = 87,  // ERROR_INVALID_PARAMETER: bad name, bad type, bad SID text
  MoreData = 234,         // ERROR_MORE_DATA: buffer too small, needed size reported
  NoMoreItems = 259,      // ERROR_NO_MORE_ITEMS: enumeration index past the end
  BadDatabase = 1009,     // ERROR_BADDB: hive file corrupt, unreadable or owned by someone else
  IoError = 1016,         // ERROR_REGISTRY_IO_FAILED: the hive file could not be read or written
  KeyDeleted = 1018,      // ERROR_KEY_DELETED: the key was deleted while the handle was open
  Busy = 170,             // ERROR_BUSY: the hive stayed locked past the busy timeout
};

std::string_view status_text(Status status);

enum class ValueType : std::uint32_t {
  None = 0,
  Sz = 1,        // REG_SZ: text with its terminating NUL
  ExpandSz = 2,  // REG_EXPAND_SZ
  Binary = 3,    // REG_BINARY
  Dword = 4,     // REG_DWORD: 4 bytes, little-endian
  MultiSz = 7,   // REG_MULTI_SZ: NUL-terminated texts, then one more NUL
};

enum class RootKey { LocalMachine, Users, CurrentUser, ClassesRoot };

enum class Access { Read, All };

struct ValueInfo {
  ValueType type = ValueType::None;
  std::uint32_t size = 0;  // bytes of data as stored (a REG_SZ counts its NUL)
};

struct Value {
  ValueType type = ValueType::None;
  std::vector<std::byte> data;
};

class Hive;  // one open database; shared by every key of that hive in the process

// An open key. Move-only; closing is the destructor.
class RegKey {
 public:
  RegKey() = default;
  RegKey(RegKey&&) noexcept;
  RegKey& operator=(RegKey&&) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey();

  explicit operator bool() const { return hive_ != nullptr || users_root_; }
  Access access() const { return access_; }
  // The full path of the key as opened, e.g. "HKEY_LOCAL_MACHINE\Software\Corvane".
  const std::string& path() const { return path_; }

  // Subkeys. An empty path opens the key itself again.
  Status open(std::string_view subpath, Access access, RegKey& out) const;
  Status create(std::string_view subpath, RegKey& out, bool* created = nullptr) const;
  // Creates the subkey only when it does not exist yet, atomically: NotFound never, Ok when
  // this call created it, AccessDenied when it existed already.
  Status create_new(std::string_view subpath, RegKey& out) const;
  // Deletes one key that has no subkeys; an empty path deletes this key itself.
  Status delete_subkey(std::string_view subpath) const;
  // Deletes a key with everything below it. An empty path empties this key (its subkeys and
  // values go, the key stays).
  Status delete_tree(std::string_view subpath) const;
  Status enum_key(std::uint32_t index, std::string& name) const;
  Status subkey_count(std::uint32_t& count) const;
  // The names of the subkeys whose names begin with `prefix` (compared without regard to
  // case), in enumeration order. Reads only those keys, so a lookup among many subkeys need
  // not enumerate them all. An empty prefix gives every subkey.
  Status subkeys_with_prefix(std::string_view prefix, std::vector<std::string>& names) const;
  Status value_count(std::uint32_t& count) const;
  // Inside a Snapshot of the hive: the values of the subkeys are read from now on a batch of
  // subkeys at a time, one statement for each batch instead of one for each subkey, as long
  // as they are read in enumeration order. Outside a snapshot it does nothing. For code that
  // reads the values of all of a key's subkeys (an enumeration of stored objects).
  Status keep_subkey_values() const;

  // Values. An empty name is the default value.
  Status query_value(std::string_view name, ValueInfo& info) const;
  // Windows-style read. A buffer without storage (a default span) asks for type and size
  // only. When the data is larger than the buffer the result is MoreData and info.size holds
  // the size needed. A REG_SZ or REG_EXPAND_SZ always comes back ending with a NUL: when the
  // stored data lacks it, the size counts one more byte and the NUL is supplied.
  Status query_value(std::string_view name, ValueInfo& info, std::span<std::byte> buffer) const;
  Status get_value(std::string_view name, Value& out) const;
  Status set_value(std::string_view name, ValueType type, std::span<const std::byte> data) const;
  Status delete_value(std::string_view name) const;
  // Enumerates values by index (name order); `out` may be null to get only the name.
  Status enum_value(std::uint32_t index, std::string& name, Value* out = nullptr) const;

  // Typed helpers. A text read always comes back without its NUL and without anything after
  // the first NUL; reading a text from a value of another type is InvalidParameter.
  Status get_string(std::string_view name, std::string& out) const;
  Status set_string(std::string_view name, std::string_view text, ValueType type = ValueType::Sz) const;
  Status get_dword(std::string_view name, std::uint32_t& out) const;
  Status set_dword(std::string_view name, std::uint32_t value) const;

 private:
  friend struct KeyAccess;
  friend class Transaction;
  friend class Snapshot;
  std::shared_ptr<Hive> hive_;
  std::int64_t id_ = 0;  // row of the key in its hive
  Access access_ = Access::Read;
  std::string path_;
  bool users_root_ = false;  // HKEY_USERS itself: its subkeys are the user hives
};

// Opens or creates a key below a root key. For RootKey::Users the first name of the path is
// the SID text of the user hive; only the canonical user SID texts are accepted
// (InvalidParameter otherwise). Opening a hive whose file is corrupt, unreadable or owned by
// the wrong user gives BadDatabase and leaves the file untouched.
Status open_key(RootKey root, std::string_view subpath, Access access, RegKey& out);
Status create_key(RootKey root, std::string_view subpath, RegKey& out, bool* created = nullptr);
Status delete_key(RootKey root, std::string_view subpath);
Status delete_key_tree(RootKey root, std::string_view subpath);

// "HKLM\Software\X", "HKEY_CURRENT_USER\...", "HKU\S-1-22-1-1000\..." -> root and subpath.
// Root names are case-insensitive, short or long; nothing for an unknown root.
std::optional<std::pair<RootKey, std::string>> parse_key_path(std::string_view full_path);
std::string_view root_key_name(RootKey root);  // "HKEY_LOCAL_MACHINE", ...

// The text of the last BadDatabase or IoError of this thread (names the hive file), for
// messages to the user.
std::string last_hive_error();
// The last failure of a hive itself on this thread since clear_last_hive_failure(): Busy (it
// stayed locked by another process), BadDatabase (damaged, or not this process's to open),
// IoError (its disk failed), or AccessDenied (a change to a hive this process may only read);
// Ok when there was none. A missing key or value is no failure of the hive. For a caller that
// learns only that an operation failed and tells the user why.
Status last_hive_failure();
void clear_last_hive_failure();

// Set when this process changed the machine hive but could not write the copy of it that every
// other user reads (its disk full): the copy's path and why. Those users read the values of
// before the change until a later change or open by the hive's owner writes the copy. Nothing
// while the last copy was written.
std::optional<std::string> stale_readers_copy();
// The message for a user: status_text(), and for BadDatabase or IoError the text of
// last_hive_error() in parentheses.
std::string status_message(Status status);

// Opens a key given as a full path ("HKLM\Software\X"): InvalidParameter for an unknown root.
Status open_key(std::string_view full_path, Access access, RegKey& out);
Status create_key(std::string_view full_path, RegKey& out, bool* created = nullptr);

// A read-modify-write of one hive, atomic against every other thread and process: every
// RegKey of that hive used by this thread between construction and commit() is inside it.
// Destruction without commit() rolls back. Nested transactions on the same hive join the
// outer one: an inner one that rolls back undoes only its own changes, and nothing is
// durable before the outermost commits. While one thread is inside a transaction, other
// threads of the process that use the same hive wait. A transaction ends on the thread that
// began it. On a hive that this process may only read, it is a consistent read snapshot.
class Transaction {
 public:
  explicit Transaction(const RegKey& any_key_of_the_hive);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Status status() const { return status_; }  // Ok when the transaction began
  Status commit();

 private:
  std::shared_ptr<Hive> hive_;
  Status status_ = Status::Ok;
  bool done_ = false;
};

// A consistent read of one hive, and the fast way to read many values: every read of this
// thread between construction and destruction sees the hive as it was at the first read, and
// they share one lock of the hive file instead of taking it each. Other processes go on
// writing meanwhile; this thread's writes to the hive are refused (AccessDenied) until the
// snapshot ends, so a read-modify-write belongs in a Transaction instead. Inside a
// Transaction a snapshot joins it. Like a transaction, it holds the hive against the other
// threads of the process and ends on the thread that began it.
class Snapshot {
 public:
  explicit Snapshot(const RegKey& any_key_of_the_hive);
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  ~Snapshot();

  Status status() const { return status_; }  // Ok when the snapshot began

 private:
  std::shared_ptr<Hive> hive_;
  Status status_ = Status::Ok;
};

}  // namespace platform::registry
