#pragma once
// One open hive: a SQLite database of keys and values, shared by every RegKey of that hive
// in the process. Its mutex serialises the threads of the process; a thread inside a
// transaction keeps the mutex until the transaction ends.
//
// Tables: keys(id, parent, name, name_folded) with the root key as id 1 (parent 0), and
// "values"(key, name, name_folded, type, data). Key ids are never reused, so a handle to a
// deleted key can tell that it was deleted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "platform/files/unique_fd.h"
#include "platform/registry/registry.h"
#include "platform/registry/sqlite_db.h"

namespace platform::registry {

// Records the failure that last_hive_failure() and last_hive_error() return on this thread.
void set_last_hive_error(Status status, std::string text);

class Hive {
 public:
  static constexpr std::int64_t kRootKey = 1;
  // Receives a value's type and data while the hive holds them; borrowed for one call, so
  // that reading a value allocates nothing.
  class ValueReader {
   public:
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, ValueReader>)
        ValueReader(F&& reader)  // NOLINT: made implicitly from a lambda
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(reader)))),
          call_([](void* object, ValueType type, std::span<const std::byte> data) {
            (*static_cast<std::remove_reference_t<F>*>(object))(type, data);
          }) {}
    void operator()(ValueType type, std::span<const std::byte> data) const { call_(object_, type, data); }

   private:
    void* object_;
    void (*call_)(void*, ValueType, std::span<const std::byte>);
  };
  enum class Removal { KeyOnly, Tree };

  // `folder`: the held folder through which the database was opened (pinned_vfs.h); it stays
  // open, after the database, for as long as the hive.
  Hive(std::filesystem::path file, std::unique_ptr<Database> db, bool writable, files::UniqueFd folder = {});
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  bool writable() const { return writable_; }
  sqlite3* database() const { return db_->handle(); }
  // Runs after each transaction of this process that commits a change (an outermost one),
  // with the hive's mutex held.
  void set_after_commit(std::function<void(sqlite3*)> hook) { after_commit_ = std::move(hook); }
  pid_t process() const { return process_; }

  // Prepares a freshly opened database: checks that it is a hive, creates the tables of an
  // empty one. BadDatabase when it is something else or damaged.
  Status initialise();

  // Keys, addressed by id and a path of names below it. `stored_path` receives the names as
  // stored (with their own case), joined by "\".
  Status find(std::int64_t from, std::span<const std::string_view> names, std::int64_t& id, std::string* stored_path);
  // A key deeper than kMaxKeyDepth levels below the root key is refused (InvalidParameter).
  Status create(std::int64_t from, std::span<const std::string_view> names, bool exclusive, std::int64_t& id,
                bool* created, std::string* stored_path);
  Status remove(std::int64_t from, std::span<const std::string_view> names, Removal removal);
  Status subkey_at(std::int64_t id, std::uint32_t index, std::string& name);
  Status subkey_count(std::int64_t id, std::uint32_t& count);
  Status subkeys_with_prefix(std::int64_t id, std::string_view prefix, std::vector<std::string>& names);
  // Keys are numbered in the order they are made and no number is given twice: `mark` receives
  // the number of the last key made, and `names` the subkeys of `id` made after `after` up to it.
  Status subkeys_made_after(std::int64_t id, std::int64_t after, std::vector<std::string>& names, std::int64_t& mark);

  // Values of a key.
  Status read_value(std::int64_t key, std::string_view name, const ValueReader& reader);
  Status value_at(std::int64_t key, std::uint32_t index, std::string& name, const ValueReader* reader);
  Status value_count(std::int64_t key, std::uint32_t& count);
  // Inside a snapshot: the values of the subkeys of `key` are read from now on with one
  // statement per batch of subkeys instead of one per subkey, as they are asked for in order.
  // Nothing outside a snapshot.
  Status keep_subkey_values(std::int64_t key);
  Status set_value(std::int64_t key, std::string_view name, ValueType type, std::span<const std::byte> data);
  Status delete_value(std::int64_t key, std::string_view name);

  // Transactions and snapshots: begin locks the hive for the calling thread until the
  // matching end. A write transaction cannot begin inside a snapshot.
  enum class Scope { Write, Snapshot };
  Status begin_transaction(Scope scope);
  Status end_transaction(bool commit);

 private:
  using Lock = std::unique_lock<std::recursive_mutex>;
  template <class Body>
  Status write(Body body);
  template <class Body>
  Status write_statement(Body body);
  bool exists_for_write(std::int64_t id);
  Status failure(int sqlite_code);
  Status read_only();  // a change refused: the hive was opened for reading only
  // Undoes the outermost transaction, or the inner one of the savepoint the two statements name.
  void roll_back(bool outermost, Sql to_savepoint, Sql release);
  Status step_failure(int sqlite_code);
  bool exists(std::int64_t id);
  Status missing_key(std::int64_t id) { return exists(id) ? Status::NotFound : Status::KeyDeleted; }
  Status create_schema();
  Status data_version(std::int64_t& version);
  Status find_by_statements(std::int64_t from, std::span<const std::string_view> names, std::int64_t& id,
                            std::string& stored_path);
  Status count_of(Sql sql, std::int64_t id, std::uint32_t& count);
  Status delete_subtree(std::int64_t id, bool keep_top);
  Status depth_of(std::int64_t id, std::size_t& depth);

  // Values kept while a snapshot holds the hive still: those of the key read last (one
  // statement), or those of a batch of subkeys of one key (one statement for the batch, see
  // keep_subkey_values); none outside a snapshot or for a key with very many values.
  static constexpr std::size_t kMaxKeptValues = 64;
  struct ValueSet {
    struct Entry {
      std::uint32_t name, name_size, folded, folded_size, data, data_size;
      ValueType type;
    };
    // One key's entries, entries[begin, end).
    struct Range {
      std::uint32_t begin = 0, end = 0;
    };
    std::uint64_t snapshot = 0;  // the snapshot it belongs to; 0 for none
    std::string bytes;           // names, folded names and data, one after another
    std::vector<Entry> entries;  // by key, each key's in folded name order
    // The keys kept, each existing; a key with too many values to keep is absent.
    std::unordered_map<std::int64_t, Range> keys;
    std::int64_t missing = 0;  // a key found deleted, kept for answering it again
    std::int64_t unkept = 0;   // a key found with too many values to keep
    std::string_view text(std::uint32_t at, std::uint32_t size) const { return {bytes.data() + at, size}; }
    std::span<const std::byte> data(const Entry& e) const {
      return {reinterpret_cast<const std::byte*>(bytes.data()) + e.data, e.data_size};
    }
    std::span<const Entry> of(const Range& range) const {
      return std::span<const Entry>(entries).subspan(range.begin, range.end - range.begin);
    }
    void clear();
    void append(std::string_view name, std::string_view folded, ValueType type, std::span<const std::byte> data);
    // Takes the rows of a statement (key, name, folded name, type, data) as long as they come
    // (`rc`: the last step's code), each key's together; a key with more values than are kept
    // is left out and named in `skipped`. False when one key's rows come apart.
    bool take_key_rows(Statement& stmt, int& rc, std::vector<std::int64_t>& skipped);
  };
  // The kept values of the key: `set` null when none are kept (outside a snapshot, too
  // many values), `entries` empty and `exists` false for a deleted key.
  struct KeptValues {
    const ValueSet* set = nullptr;
    std::span<const ValueSet::Entry> entries;
    bool exists = false;
  };
  Status snapshot_values(std::int64_t key, KeptValues& kept);

  std::filesystem::path file_;
  files::UniqueFd folder_;  // declared before db_, so that it closes after it
  std::unique_ptr<Database> db_;
  bool writable_;
  pid_t process_;
  std::recursive_mutex mutex_;
  int depth_ = 0;                     // transactions open on this hive (outermost = 1)
  bool in_snapshot_ = false;          // the outermost one is a read snapshot
  std::uint64_t snapshot_count_ = 0;  // numbers the snapshots, for what is kept during one
  std::string folded_;                // scratch for folding a name
  std::uint64_t local_writes_ = 0;    // changes made through this connection
  std::function<void(sqlite3*)> after_commit_;

  // The subkeys of the key enumerated last, kept while the hive is unchanged, so that
  // enumeration by index costs one lookup per call; inside a snapshot they also serve
  // opening those subkeys.
  struct Child {
    std::string name;
    std::string folded;
    std::int64_t id;
  };
  struct ChildList {
    std::int64_t parent = 0;
    std::int64_t data_version = -1;
    std::uint64_t local_writes = 0;
    std::uint64_t snapshot = 0;   // checked for changes already in this snapshot
    std::vector<Child> children;  // in folded name order
  } children_;
  const Child* snapshot_child(std::int64_t parent, std::string_view folded) const;

  // Keys found by path, so that opening a key again costs no statement. They hold while no
  // other connection has committed (PRAGMA data_version, read once per transaction) and this
  // one has neither removed a key nor rolled anything back: ids are never reused, but the id
  // of a key made in a change that was rolled back can be given again.
  struct KnownKey {
    std::int64_t id = 0;
    std::string stored_path;
  };
  static constexpr std::size_t kMaxKnownKeys = 1024;
  struct KnownKeys {
    std::int64_t data_version = -1;
    std::uint64_t checked_in = 0;                       // the transaction in which data_version was read; 0 for none
    std::unordered_map<std::string, KnownKey> by_path;  // the start key's id, then the folded names
  } known_;
  std::uint64_t transaction_count_ = 0;  // numbers the outermost transactions and snapshots
  std::string known_path_;               // scratch for the path of a lookup
  Status check_known_keys();
  void forget_known_keys() {
    known_.by_path.clear();
    confirmed_ = {};
  }
  // The key last found to exist in the write transaction numbered `transaction`.
  struct {
    std::int64_t key = 0;
    std::uint64_t transaction = 0;
  } confirmed_;
  ValueSet values_;
  ValueSet subkey_values_;
  // After keep_subkey_values: the values of the subkeys of `parent` are read a batch of
  // subkeys at a time, in their order, beginning with the first subkey whose values are asked
  // for at or after children_[next]; a batch bounds what is held at once.
  static constexpr std::size_t kSubkeyBatch = 256;
  struct {
    std::int64_t parent = 0;
    std::uint64_t snapshot = 0;
    std::size_t next = 0;
  } batches_;
  // Batches are read in this snapshot, and the subkeys at hand are still those of their parent.
  bool reads_subkey_batches() const;
  // Reads the batch that begins with `key` when it is one of the next subkeys (`read` true).
  Status read_subkey_batch(std::int64_t key, bool& read);
};

}  // namespace platform::registry
