/*
 * Stores a registry hive in one SQLite file: a keys table whose rows form a tree through parent
 * ids, with names unique per parent in folded form, and a values table keyed by key id and folded
 * name. Hive wraps one connection guarded by mutex_. Writes go through write or write_statement,
 * which open an immediate transaction or a savepoint inside the thread's own begin_transaction.
 * Caches speed up reads: found paths checked against the data version, one key's child list, and,
 * in snapshots, the values of one key or a batch of siblings. SQLite codes become Status values
 * with per-thread text.
 */
#include "platform/registry/hive.h"

#include <algorithm>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/registry/key_path.h"
#include "platform/registry/name_fold.h"

namespace platform::registry {
namespace {

// create_schema writes this same value in decimal, 1347568967, along with user_version 1, which
// equals kFormatVersion. initialise therefore accepts a hive that it set up itself.
constexpr std::int64_t kApplicationId = 0x50524547;  // "PREG": marks a file as a hive
constexpr std::int64_t kFormatVersion = 1;

// Kept per thread, so last_hive_error and last_hive_failure describe the calling thread's own last
// failure. set_last_hive_error is the only writer.
thread_local Status t_last_hive_failure = Status::Ok;
thread_local std::string t_last_hive_error;

// Runs a one-off statement that yields one number.
int query_number(sqlite3* db, const char* sql, std::int64_t& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      out = sqlite3_column_int64(stmt, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

// NT keeps keys within 512 levels; nothing deeper is ever made.
Status too_deep() { return Status::InvalidParameter; }

}  // namespace

void set_last_hive_error(Status status, std::string text) {
  t_last_hive_failure = status;
  t_last_hive_error = std::move(text);
}

std::string last_hive_error() { return t_last_hive_error; }

Status last_hive_failure() { return t_last_hive_failure; }

void clear_last_hive_failure() { set_last_hive_error(Status::Ok, {}); }

Hive::Hive(std::filesystem::path file, std::unique_ptr<Database> db, bool writable, files::UniqueFd folder)
    : file_(std::move(file)), folder_(std::move(folder)), db_(std::move(db)), writable_(writable), process_(getpid()) {}

// code & 0xFF keeps SQLite's primary code out of an extended one, so SQLITE_BUSY_SNAPSHOT (517)
// becomes SQLITE_BUSY (5) and maps to Busy. Any code not listed, SQLITE_IOERR and SQLITE_FULL
// among them, becomes IoError. The message is the connection's current error, so this must run
// before any other statement.
Status Hive::failure(int code) {
  std::string what = file_.string() + ": ";
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:  // the WAL's locks stayed taken: a conflict, not damage
      set_last_hive_error(Status::Busy, what + "the hive stayed locked by another process");
      return Status::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      set_last_hive_error(Status::AccessDenied, what + "the hive cannot be written (" + db_->error_message() + ")");
      return Status::AccessDenied;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:  // a missing table or column: not a hive of ours
      set_last_hive_error(Status::BadDatabase,
                          what + "the hive file is damaged or not a registry hive (" + db_->error_message() + ")");
      return Status::BadDatabase;
    default:
      set_last_hive_error(Status::IoError,
                          what + "the hive file cannot be read or written (" + db_->error_message() + ")");
      return Status::IoError;
  }
}

Status Hive::read_only() {
  set_last_hive_error(Status::AccessDenied, file_.string() + ": this process may only read the hive");
  return Status::AccessDenied;
}

// A statement that could not be prepared reports the connection's error.
Status Hive::step_failure(int code) { return failure(code == SQLITE_OK ? db_->error_code() : code); }

// Reads the application id, the format version and the count of schema objects in one read
// transaction, then decides. Our id with kFormatVersion is ready. Our id with another version, a
// foreign id, or an unmarked file with tables is BadDatabase. An unmarked empty file gets the
// schema if this process may write.
Status Hive::initialise() {
  sqlite3* db = db_->handle();
  // The marks and the tables are read in one view: another process may be setting up a new
  // hive meanwhile, and tables without marks would look like a stranger's database.
  if (int rc = db_->exec("BEGIN"); rc != SQLITE_OK) return failure(rc);
  std::int64_t application_id = 0;
  std::int64_t version = 0;
  std::int64_t objects = 0;
  int rc = query_number(db, "PRAGMA application_id", application_id);
  if (rc == SQLITE_OK) rc = query_number(db, "PRAGMA user_version", version);
  if (rc == SQLITE_OK) rc = query_number(db, "SELECT count(*) FROM sqlite_master", objects);
  // COMMIT ends the read transaction on every path, and its own result is not checked.
  db_->exec("COMMIT");
  if (rc != SQLITE_OK) return failure(rc);
  if (application_id == kApplicationId) {
    if (version == kFormatVersion) return Status::Ok;
    set_last_hive_error(Status::BadDatabase,
                        file_.string() + ": the hive has the unknown format " + std::to_string(version));
    return Status::BadDatabase;
  }
  if (application_id != 0 || objects != 0) {
    set_last_hive_error(Status::BadDatabase, file_.string() + ": the file is a database but not a registry hive");
    return Status::BadDatabase;
  }
  // A read-only process cannot set up an empty file, so the file counts as unusable.
  if (!writable_) {
    set_last_hive_error(Status::BadDatabase, file_.string() + ": the hive is empty and this process may not set it up");
    return Status::BadDatabase;
  }
  return create_schema();
}

// Two processes may meet an empty new file at once: the schema is made under the write lock
// by whichever comes first.
Status Hive::create_schema() {
  // BEGIN IMMEDIATE takes the write lock before the id is read again. A second process waits or
  // fails as Busy, and once it holds the lock it sees the mark and skips the CREATE statements.
  if (int rc = db_->exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) return failure(rc);
  std::int64_t application_id = 0;
  int rc = query_number(db_->handle(), "PRAGMA application_id", application_id);
  if (rc == SQLITE_OK && application_id != kApplicationId) {
    // The root key has id 1 and parent 0. AUTOINCREMENT keeps later key ids rising and never
    // reuses them, which subkeys_made_after depends on.
    rc = db_->exec(
        "CREATE TABLE keys("
        "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
        "  parent INTEGER NOT NULL,"
        "  name TEXT NOT NULL,"
        "  name_folded TEXT NOT NULL,"
        "  UNIQUE(parent, name_folded));"
        "CREATE TABLE \"values\"("
        "  key INTEGER NOT NULL,"
        "  name TEXT NOT NULL,"
        "  name_folded TEXT NOT NULL,"
        "  type INTEGER NOT NULL,"
        "  data BLOB NOT NULL,"
        "  PRIMARY KEY(key, name_folded)) WITHOUT ROWID;"
        "INSERT INTO keys(id, parent, name, name_folded) VALUES(1, 0, '', '');"
        "PRAGMA application_id = 1347568967;"
        "PRAGMA user_version = 1;");
  }
  if (rc == SQLITE_OK) rc = db_->exec("COMMIT");
  // failure reads the connection's error message, so it runs before ROLLBACK can replace that
  // message.
  if (rc != SQLITE_OK) {
    Status status = failure(rc);
    db_->exec("ROLLBACK");
    return status;
  }
  return Status::Ok;
}

// Runs one change atomically: its own write transaction, or a savepoint inside the
// transaction that this thread holds.
template <class Body>
Status Hive::write(Body body) {
  Lock lock(mutex_);
  if (!writable_) return read_only();
  if (in_snapshot_) return Status::AccessDenied;
  const bool outermost = depth_ == 0;
  if (int rc = db_->run(outermost ? Sql::BeginImmediate : Sql::SavepointWrite); rc != SQLITE_OK) return failure(rc);
  Status status = body();
  if (status == Status::Ok) {
    if (int rc = db_->run(outermost ? Sql::Commit : Sql::ReleaseWrite); rc != SQLITE_OK) status = failure(rc);
  }
  if (status != Status::Ok) roll_back(outermost, Sql::RollbackToWrite, Sql::ReleaseWrite);
  ++local_writes_;
  if (outermost && status == Status::Ok && after_commit_) after_commit_(db_->handle());
  return status;
}

// A change of one statement needs no savepoint inside a transaction: a statement that fails
// changes nothing, or SQLite ends the whole transaction.
template <class Body>
Status Hive::write_statement(Body body) {
  // Outside a transaction the change still needs write's own transaction. Inside one, a failed
  // statement may have ended the whole transaction, so the cached key ids are dropped.
  Lock lock(mutex_);
  if (depth_ == 0) return write(body);
  if (!writable_) return read_only();
  if (in_snapshot_) return Status::AccessDenied;
  const Status status = body();
  ++local_writes_;
  if (status != Status::Ok) forget_known_keys();
  return status;
}

// Inside a write transaction nobody else removes a key, so a key found to exist stays so until
// this connection removes keys or rolls back.
bool Hive::exists_for_write(std::int64_t id) {
  if (depth_ > 0 && confirmed_.key == id && confirmed_.transaction == transaction_count_) return true;
  if (!exists(id)) return false;
  confirmed_ = {id, depth_ > 0 ? transaction_count_ : 0};
  return true;
}

// The cached paths are dropped first, since they may name keys inserted by the work being undone.
// A nested level is rolled back to its savepoint and then released, because ROLLBACK TO leaves the
// savepoint open.
void Hive::roll_back(bool outermost, Sql to_savepoint, Sql release) {
  forget_known_keys();
  if (outermost) {
    db_->run(Sql::Rollback);
  } else {
    db_->run(to_savepoint);
    db_->run(release);
  }
}

bool Hive::exists(std::int64_t id) {
  Statement stmt = db_->statement(Sql::KeyExists);
  return stmt && stmt.bind(1, id).step() == SQLITE_ROW;
}

// Drops known_ when the data version differs from the one recorded with it. Inside a transaction
// the check runs once per transaction_count_, so later finds in the same transaction skip reading
// the version.
Status Hive::check_known_keys() {
  if (depth_ > 0 && known_.checked_in == transaction_count_) return Status::Ok;
  std::int64_t version = 0;
  if (Status status = data_version(version); status != Status::Ok) return status;
  if (version != known_.data_version) forget_known_keys();
  known_.data_version = version;
  // Inside a transaction nobody else commits, so the version read holds to its end.
  known_.checked_in = depth_ > 0 ? transaction_count_ : 0;
  return Status::Ok;
}

// With no names, the result is from itself if it still exists. Otherwise the cache key is the
// eight raw bytes of from, then a backslash and the folded form of each name. The same path below
// different keys therefore never collides. A miss walks the names with statements and stores the
// result. The map is emptied whole once it holds kMaxKnownKeys entries.
Status Hive::find(std::int64_t from, std::span<const std::string_view> names, std::int64_t& id,
                  std::string* stored_path) {
  Lock lock(mutex_);
  if (names.empty()) {
    if (!exists(from)) return Status::KeyDeleted;
    id = from;
    return Status::Ok;
  }
  // Outside a transaction reading the version costs what looking up one name does.
  if (depth_ == 0 && names.size() == 1) {
    std::string stored;
    Status status = find_by_statements(from, names, id, stored);
    if (status == Status::Ok && stored_path != nullptr) *stored_path = std::move(stored);
    return status;
  }
  if (Status status = check_known_keys(); status != Status::Ok) return status;
  known_path_.assign(reinterpret_cast<const char*>(&from), sizeof from);
  for (std::string_view name : names) {
    fold_name(name, folded_);
    known_path_ += '\\';
    known_path_ += folded_;
  }
  if (auto it = known_.by_path.find(known_path_); it != known_.by_path.end()) {
    id = it->second.id;
    if (stored_path != nullptr) *stored_path = it->second.stored_path;
    return Status::Ok;
  }
  std::string stored;
  if (Status status = find_by_statements(from, names, id, stored); status != Status::Ok) return status;
  if (known_.by_path.size() >= kMaxKnownKeys) forget_known_keys();
  known_.by_path.try_emplace(known_path_, KnownKey{id, stored});
  if (stored_path != nullptr) *stored_path = std::move(stored);
  return Status::Ok;
}

// Walks one name per level and collects the names as stored, joined by backslashes. During a
// snapshot, a level whose parent is the key that children_ was read for in this snapshot is
// answered from that list without a statement.
Status Hive::find_by_statements(std::int64_t from, std::span<const std::string_view> names, std::int64_t& id,
                                std::string& stored_path) {
  auto append_stored = [&](std::string_view name) {
    if (!stored_path.empty()) stored_path += '\\';
    stored_path += name;
  };
  std::int64_t current = from;
  for (std::string_view name : names) {
    fold_name(name, folded_);
    if (in_snapshot_ && children_.snapshot == snapshot_count_ && children_.parent == current) {
      const Child* child = snapshot_child(current, folded_);
      if (child == nullptr) return Status::NotFound;
      current = child->id;
      append_stored(child->name);
      continue;
    }
    Statement stmt = db_->statement(Sql::FindChild);
    if (!stmt) return step_failure(SQLITE_OK);
    int rc = stmt.bind(1, current).bind(2, folded_).step();
    if (rc == SQLITE_DONE) return current == from ? missing_key(from) : Status::NotFound;
    if (rc != SQLITE_ROW) return step_failure(rc);
    current = stmt.int64(0);
    append_stored(stmt.text(1));
  }
  id = current;
  return Status::Ok;
}

// A binary search on folded names, so children_.children must be in ascending folded order.
// Returns null when the list belongs to another parent or lacks the name.
const Hive::Child* Hive::snapshot_child(std::int64_t parent, std::string_view folded) const {
  if (children_.parent != parent) return nullptr;
  auto it = std::lower_bound(children_.children.begin(), children_.children.end(), folded,
                             [](const Child& child, std::string_view f) { return child.folded < f; });
  return it != children_.children.end() && it->folded == folded ? &*it : nullptr;
}

// A find without the write lock answers most calls. Otherwise the walk is repeated inside write,
// since another process may have made some levels meanwhile: existing levels are followed and
// missing ones inserted. created tells whether any level was inserted. exclusive fails with
// AccessDenied whether the path existed before or another writer made all of it first. The outputs
// are set only on success.
Status Hive::create(std::int64_t from, std::span<const std::string_view> names, bool exclusive, std::int64_t& id,
                    bool* created, std::string* stored_path) {
  if (created != nullptr) *created = false;
  std::string found_path;
  // Most creates meet an existing key: find it without taking the write lock.
  Status status = find(from, names, id, &found_path);
  if (status == Status::Ok) {
    if (stored_path != nullptr) *stored_path = std::move(found_path);
    return exclusive ? Status::AccessDenied : Status::Ok;
  }
  if (status != Status::NotFound) return status;
  // Rejects a path that is too long by itself before taking the write lock. Inside the write, with
  // from at depth d and n names, the deepest new key sits at d + n, which must not exceed
  // kMaxKeyDepth.
  if (names.size() > kMaxKeyDepth) return too_deep();
  bool made = false;
  std::string path;
  status = write([&]() -> Status {
    if (!exists(from)) return Status::KeyDeleted;
    std::size_t depth = 0;
    if (Status found = depth_of(from, depth); found != Status::Ok) return found;
    if (depth + names.size() > kMaxKeyDepth) return too_deep();
    std::int64_t current = from;
    for (std::string_view name : names) {
      std::string folded = fold_name(name);
      Statement find_stmt = db_->statement(Sql::FindChild);
      if (!find_stmt) return step_failure(SQLITE_OK);
      int rc = find_stmt.bind(1, current).bind(2, folded).step();
      if (!path.empty()) path += '\\';
      if (rc == SQLITE_ROW) {
        current = find_stmt.int64(0);
        path += find_stmt.text(1);
        continue;
      }
      if (rc != SQLITE_DONE) return step_failure(rc);
      Statement insert = db_->statement(Sql::InsertKey);
      if (!insert) return step_failure(SQLITE_OK);
      rc = insert.bind(1, current).bind(2, name).bind(3, folded).step();
      if (rc != SQLITE_DONE) return step_failure(rc);
      // The row id of the insert is the new key's id and becomes the parent for the next name.
      current = sqlite3_last_insert_rowid(db_->handle());
      path += name;
      made = true;
    }
    if (exclusive && !made) return Status::AccessDenied;
    id = current;
    return Status::Ok;
  });
  if (status == Status::Ok) {
    if (created != nullptr) *created = made;
    if (stored_path != nullptr) *stored_path = std::move(path);
  }
  return status;
}

Status Hive::depth_of(std::int64_t id, std::size_t& depth) {
  Statement stmt = db_->statement(Sql::KeyDepth);
  if (!stmt) return step_failure(SQLITE_OK);
  int rc = stmt.bind(1, id).bind(2, static_cast<std::int64_t>(kMaxKeyDepth + 1)).step();
  if (rc != SQLITE_ROW) return step_failure(rc);
  depth = static_cast<std::size_t>(stmt.int64(0));
  return Status::Ok;
}

// All ids are read before any row is deleted, so no delete runs while SubtreeIds is still
// stepping. With keep_top, the top key loses its values but keeps its row. Called only inside
// write.
Status Hive::delete_subtree(std::int64_t top, bool keep_top) {
  std::vector<std::int64_t> ids;
  {
    Statement stmt = db_->statement(Sql::SubtreeIds);
    if (!stmt) return step_failure(SQLITE_OK);
    stmt.bind(1, top);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) ids.push_back(stmt.int64(0));
    if (rc != SQLITE_DONE) return step_failure(rc);
  }
  for (std::int64_t id : ids) {
    Statement values = db_->statement(Sql::DeleteKeyValues);
    if (!values) return step_failure(SQLITE_OK);
    if (int rc = values.bind(1, id).step(); rc != SQLITE_DONE) return step_failure(rc);
    if (keep_top && id == top) continue;
    Statement key = db_->statement(Sql::DeleteKey);
    if (!key) return step_failure(SQLITE_OK);
    if (int rc = key.bind(1, id).step(); rc != SQLITE_DONE) return step_failure(rc);
  }
  return Status::Ok;
}

// Tree removal with an empty path clears from but keeps its row, so the root can be emptied but
// never deleted. A single removal refuses the root and any key that has subkeys. The found-keys
// cache is emptied afterwards, whatever the outcome.
Status Hive::remove(std::int64_t from, std::span<const std::string_view> names, Removal removal) {
  Lock lock(mutex_);
  const Status status = write([&]() -> Status {
    std::int64_t id = 0;
    if (Status status = find(from, names, id, nullptr); status != Status::Ok) return status;
    if (removal == Removal::Tree) return delete_subtree(id, names.empty());
    if (id == kRootKey) return Status::AccessDenied;
    Statement has_child = db_->statement(Sql::HasChild);
    if (!has_child) return step_failure(SQLITE_OK);
    int rc = has_child.bind(1, id).step();
    if (rc == SQLITE_ROW) return Status::AccessDenied;
    if (rc != SQLITE_DONE) return step_failure(rc);
    return delete_subtree(id, false);
  });
  forget_known_keys();  // the keys found on the way may be among those removed
  return status;
}

Status Hive::data_version(std::int64_t& version) {
  Statement stmt = db_->statement(Sql::DataVersion);
  if (!stmt) return step_failure(SQLITE_OK);
  int rc = stmt.step();
  if (rc != SQLITE_ROW) return step_failure(rc);
  version = stmt.int64(0);
  return Status::Ok;
}

// Serves enumeration by index from children_. The list is rebuilt when it belongs to another key,
// the data version has moved, or this connection has written since. Within one snapshot, for the
// same key, the version is not read again. For a key with three subkeys, index 0 reads all three,
// indexes 1 and 2 come from the list, and index 3 gives NoMoreItems.
Status Hive::subkey_at(std::int64_t id, std::uint32_t index, std::string& name) {
  Lock lock(mutex_);
  const bool still = in_snapshot_ && children_.snapshot == snapshot_count_ && children_.parent == id;
  std::int64_t version = children_.data_version;
  if (!still) {
    if (Status status = data_version(version); status != Status::Ok) return status;
  }
  if (children_.parent != id || children_.data_version != version || children_.local_writes != local_writes_) {
    children_ = ChildList{};
    Statement stmt = db_->statement(Sql::ChildNames);
    if (!stmt) return step_failure(SQLITE_OK);
    stmt.bind(1, id);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW)
      children_.children.push_back({std::string(stmt.text(1)), std::string(stmt.text(2)), stmt.int64(0)});
    if (rc != SQLITE_DONE) {
      // A partly read list is dropped so that no later call uses it.
      children_ = ChildList{};
      return step_failure(rc);
    }
    if (children_.children.empty() && !exists(id)) return Status::KeyDeleted;
    children_.parent = id;
    children_.data_version = version;
    children_.local_writes = local_writes_;
  }
  // Tags the list with the current snapshot, or 0 outside one; find_by_statements and
  // reads_subkey_batches compare this tag.
  children_.snapshot = in_snapshot_ ? snapshot_count_ : 0;
  if (index >= children_.children.size()) return Status::NoMoreItems;
  name = children_.children[index].name;
  return Status::Ok;
}

// Rows come in folded order, starting at the first name not below the prefix, so all matches form
// one run at the start. For the prefix ab and children a, ab, abc and b, the rows begin at ab; ab
// and abc are kept, and b ends the loop.
Status Hive::subkeys_with_prefix(std::int64_t id, std::string_view prefix, std::vector<std::string>& names) {
  Lock lock(mutex_);
  names.clear();
  const std::string folded = fold_name(prefix);
  Statement stmt = db_->statement(Sql::ChildNamesFrom);
  if (!stmt) return step_failure(SQLITE_OK);
  stmt.bind(1, id).bind(2, folded);
  // The names that begin with the prefix come first in folded order: stop at the first other.
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    if (!stmt.text(1).starts_with(folded)) {
      rc = SQLITE_DONE;
      break;
    }
    names.emplace_back(stmt.text(0));
  }
  if (rc != SQLITE_DONE) {
    names.clear();
    return step_failure(rc);
  }
  if (names.empty() && !exists(id)) return Status::KeyDeleted;
  return Status::Ok;
}

// The mark first: a key made between the two statements is above it, so the next call finds it.
Status Hive::subkeys_made_after(std::int64_t id, std::int64_t after, std::vector<std::string>& names,
                                std::int64_t& mark) {
  Lock lock(mutex_);
  names.clear();
  {
    Statement last = db_->statement(Sql::LastKeyId);
    if (!last) return step_failure(SQLITE_OK);
    const int rc = last.step();
    if (rc != SQLITE_ROW) return step_failure(rc);
    mark = last.int64(0);
  }
  Statement stmt = db_->statement(Sql::ChildNamesMadeBetween);
  if (!stmt) return step_failure(SQLITE_OK);
  stmt.bind(1, id).bind(2, after).bind(3, mark);
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) names.emplace_back(stmt.text(0));
  if (rc != SQLITE_DONE) {
    names.clear();
    return step_failure(rc);
  }
  if (names.empty() && !exists(id)) return Status::KeyDeleted;
  return Status::Ok;
}

// A count of the rows that belong to key `id`: its subkeys or its values.
Status Hive::count_of(Sql sql, std::int64_t id, std::uint32_t& count) {
  Lock lock(mutex_);
  Statement stmt = db_->statement(sql);
  if (!stmt) return step_failure(SQLITE_OK);
  int rc = stmt.bind(1, id).step();
  if (rc != SQLITE_ROW) return step_failure(rc);
  std::int64_t n = stmt.int64(0);
  if (n == 0 && !exists(id)) return Status::KeyDeleted;
  count = static_cast<std::uint32_t>(n);
  return Status::Ok;
}

Status Hive::subkey_count(std::int64_t id, std::uint32_t& count) { return count_of(Sql::ChildCount, id, count); }

void Hive::ValueSet::clear() {
  snapshot = 0;
  bytes.clear();
  entries.clear();
  keys.clear();
  missing = unkept = 0;
}

// Stores the name, the folded name and the data back to back in one bytes string, and the entry
// keeps offsets and sizes into it. Example: appending name Ab, folded ab and four data bytes to an
// empty set gives offsets 0, 2 and 4 with sizes 2, 2 and 4.
void Hive::ValueSet::append(std::string_view name, std::string_view folded, ValueType type,
                            std::span<const std::byte> data) {
  auto keep = [&](std::string_view part) {
    auto at = static_cast<std::uint32_t>(bytes.size());
    bytes.append(part);
    return at;
  };
  Entry entry{};
  entry.name = keep(name);
  entry.name_size = static_cast<std::uint32_t>(name.size());
  entry.folded = keep(folded);
  entry.folded_size = static_cast<std::uint32_t>(folded.size());
  entry.data = keep({reinterpret_cast<const char*>(data.data()), data.size()});
  entry.data_size = static_cast<std::uint32_t>(data.size());
  entry.type = type;
  entries.push_back(entry);
}

// Reads the rows of several keys, each key's rows in one run, and records each key's range of
// entries sorted by folded name. A key with more than kMaxKeptValues rows has its entries and
// bytes trimmed off and is added to skipped. A key id met again after its run returns false, and
// the caller then reads keys one by one.
bool Hive::ValueSet::take_key_rows(Statement& stmt, int& rc, std::vector<std::int64_t>& skipped) {
  std::int64_t current = 0;
  bool skipping = false;  // the current key has too many values to keep
  std::uint32_t begin = 0;
  std::size_t bytes_begin = 0;
  auto close_current = [&] {
    if (current == 0 || skipping) return;
    auto by_folded = [&](const Entry& a, const Entry& b) {
      return text(a.folded, a.folded_size) < text(b.folded, b.folded_size);
    };
    auto from = entries.begin() + begin;
    if (!std::is_sorted(from, entries.end(), by_folded)) std::sort(from, entries.end(), by_folded);
    keys.emplace(current, Range{begin, static_cast<std::uint32_t>(entries.size())});
  };
  while ((rc = stmt.step()) == SQLITE_ROW) {
    const std::int64_t id = stmt.int64(0);
    if (id != current) {
      close_current();
      if (keys.contains(id) || std::find(skipped.begin(), skipped.end(), id) != skipped.end()) return false;
      current = id;
      skipping = false;
      begin = static_cast<std::uint32_t>(entries.size());
      bytes_begin = bytes.size();
    }
    if (skipping) continue;
    if (entries.size() - begin == kMaxKeptValues) {
      entries.resize(begin);
      bytes.resize(bytes_begin);
      skipping = true;
      skipped.push_back(id);
      continue;
    }
    append(stmt.text(1), stmt.text(2), static_cast<ValueType>(stmt.int64(3)), stmt.blob(4));
  }
  if (rc == SQLITE_DONE) close_current();
  return true;
}

// Only in a snapshot do values come from a kept set. It tries this snapshot's batch set and
// single-key set first, then a new batch, then reads the one key whole. kept.set null sends the
// caller to statements; a set without exists means the key is gone. missing and unkept are 0 when
// unused, and no key id is 0, since the root is 1.
Status Hive::snapshot_values(std::int64_t key, KeptValues& kept) {
  kept = {};
  if (!in_snapshot_) return Status::Ok;
  for (const ValueSet* set : {&subkey_values_, &values_}) {
    if (set->snapshot != snapshot_count_) continue;
    if (auto it = set->keys.find(key); it != set->keys.end()) {
      kept = {set, set->of(it->second), true};
      return Status::Ok;
    }
    if (set->missing == key) kept.set = set;
    if (set->missing == key || set->unkept == key) return Status::Ok;
  }
  bool batch_read = false;
  if (Status status = read_subkey_batch(key, batch_read); status != Status::Ok) return status;
  if (batch_read) {
    if (auto it = subkey_values_.keys.find(key); it != subkey_values_.keys.end()) {
      kept = {&subkey_values_, subkey_values_.of(it->second), true};
      return Status::Ok;
    }
  }
  values_.clear();
  Statement stmt = db_->statement(Sql::KeyValues);
  if (!stmt) return step_failure(SQLITE_OK);
  stmt.bind(1, key);
  int rc;
  // A key with very many values is read value by value instead: stop at one past the most kept.
  while (values_.entries.size() <= kMaxKeptValues && (rc = stmt.step()) == SQLITE_ROW)
    values_.append(stmt.text(0), stmt.text(1), static_cast<ValueType>(stmt.int64(2)), stmt.blob(3));
  // Reading one row past kMaxKeptValues shows the key has too many values to keep. The key is
  // marked unkept and is read by statements until another key's values replace this set.
  const bool complete = values_.entries.size() <= kMaxKeptValues;
  if (complete && rc != SQLITE_DONE) {
    values_.clear();
    return step_failure(rc);
  }
  // Any value read proves that the key exists, which saves the KeyExists statement.
  const bool exists_now = !values_.entries.empty() || this->exists(key);
  if (!complete) {
    values_.clear();
    values_.unkept = key;
  } else if (!exists_now) {
    values_.missing = key;
    kept.set = &values_;
  } else {
    values_.keys.emplace(key, ValueSet::Range{0, static_cast<std::uint32_t>(values_.entries.size())});
    kept = {&values_, values_.entries, true};
  }
  values_.snapshot = snapshot_count_;
  return Status::Ok;
}

// Prepares batched value reads for the subkeys of key. subkey_at loads the child list for this
// snapshot; NoMoreItems there only means the key has no subkeys. Batches then start at the first
// child.
Status Hive::keep_subkey_values(std::int64_t key) {
  Lock lock(mutex_);
  if (!in_snapshot_) return Status::Ok;
  // The subkeys as this snapshot sees them, in the order in which they are read.
  std::string name;
  if (Status status = subkey_at(key, 0, name); status != Status::Ok && status != Status::NoMoreItems) return status;
  subkey_values_.clear();
  batches_ = {key, snapshot_count_, 0};
  return Status::Ok;
}

// Batches stay active only while children_ still lists batches_.parent for the current snapshot. A
// subkey_at on another key ends them.
bool Hive::reads_subkey_batches() const {
  return batches_.snapshot == snapshot_count_ && children_.parent == batches_.parent &&
         children_.snapshot == snapshot_count_;
}

// The key must lie among the kSubkeyBatch children from batches_.next. At position first, one
// SubkeyValues statement reads the children from first to first + kSubkeyBatch - 1, bounded by the
// list, through their folded name range. Children passed over before first are left to single
// reads.
Status Hive::read_subkey_batch(std::int64_t key, bool& read) {
  read = false;
  if (!reads_subkey_batches()) return Status::Ok;
  const std::vector<Child>& children = children_.children;
  // Subkeys are read in their order: the key is one of the next few, or none of a batch.
  std::size_t first = batches_.next;
  const std::size_t search_end = std::min(children.size(), first + kSubkeyBatch);
  while (first < search_end && children[first].id != key) ++first;
  if (first == search_end) return Status::Ok;
  const std::size_t last = std::min(children.size(), first + kSubkeyBatch) - 1;

  ValueSet& set = subkey_values_;
  set.clear();
  Statement stmt = db_->statement(Sql::SubkeyValues);
  if (!stmt) return step_failure(SQLITE_OK);
  stmt.bind(1, batches_.parent).bind(2, children[first].folded).bind(3, children[last].folded);
  std::vector<std::int64_t> skipped;
  int rc = SQLITE_DONE;
  if (!set.take_key_rows(stmt, rc, skipped)) {
    set.clear();  // the keys are read one by one instead
    batches_ = {};
    return Status::Ok;
  }
  if (rc != SQLITE_DONE) {
    set.clear();
    return step_failure(rc);
  }
  // The subkeys of the batch without values exist all the same.
  const auto end = static_cast<std::uint32_t>(set.entries.size());
  // Skipped keys get no range here, so snapshot_values reads each of them alone.
  for (std::size_t i = first; i <= last; ++i) {
    const std::int64_t id = children[i].id;
    if (std::find(skipped.begin(), skipped.end(), id) == skipped.end())
      set.keys.try_emplace(id, ValueSet::Range{end, end});
  }
  set.snapshot = snapshot_count_;
  batches_.next = last + 1;
  read = true;
  return Status::Ok;
}

// With a kept set, the folded name is found by a linear scan of the key's entries. Without one,
// GetValue reads the single row, and no row gives missing_key(key).
Status Hive::read_value(std::int64_t key, std::string_view name, const ValueReader& reader) {
  Lock lock(mutex_);
  KeptValues kept;
  if (Status status = snapshot_values(key, kept); status != Status::Ok) return status;
  if (kept.set != nullptr) {
    if (!kept.exists) return Status::KeyDeleted;
    fold_name(name, folded_);
    for (const ValueSet::Entry& entry : kept.entries) {
      if (kept.set->text(entry.folded, entry.folded_size) == folded_) {
        reader(entry.type, kept.set->data(entry));
        return Status::Ok;
      }
    }
    return Status::NotFound;
  }
  Statement stmt = db_->statement(Sql::GetValue);
  if (!stmt) return step_failure(SQLITE_OK);
  fold_name(name, folded_);
  int rc = stmt.bind(1, key).bind(2, folded_).step();
  if (rc == SQLITE_DONE) return missing_key(key);
  if (rc != SQLITE_ROW) return step_failure(rc);
  reader(static_cast<ValueType>(stmt.int64(0)), stmt.blob(1));
  return Status::Ok;
}

// With a kept set, an index beyond its entries gives NoMoreItems. On the statement path, an empty
// result checks exists to tell NoMoreItems from KeyDeleted. When a reader is given, it gets the
// type and data of the same entry.
Status Hive::value_at(std::int64_t key, std::uint32_t index, std::string& name, const ValueReader* reader) {
  Lock lock(mutex_);
  KeptValues kept;
  if (Status status = snapshot_values(key, kept); status != Status::Ok) return status;
  if (kept.set != nullptr) {
    if (!kept.exists) return Status::KeyDeleted;
    if (index >= kept.entries.size()) return Status::NoMoreItems;
    const ValueSet::Entry& entry = kept.entries[index];
    name = kept.set->text(entry.name, entry.name_size);
    if (reader != nullptr) (*reader)(entry.type, kept.set->data(entry));
    return Status::Ok;
  }
  Statement stmt = db_->statement(Sql::ValueAt);
  if (!stmt) return step_failure(SQLITE_OK);
  int rc = stmt.bind(1, key).bind(2, static_cast<std::int64_t>(index)).step();
  if (rc == SQLITE_DONE) return exists(key) ? Status::NoMoreItems : Status::KeyDeleted;
  if (rc != SQLITE_ROW) return step_failure(rc);
  name = stmt.text(0);
  if (reader != nullptr) (*reader)(static_cast<ValueType>(stmt.int64(1)), stmt.blob(2));
  return Status::Ok;
}

Status Hive::value_count(std::int64_t key, std::uint32_t& count) { return count_of(Sql::ValueCount, key, count); }

// A single statement, so inside a transaction it needs no savepoint. The values table has no link
// to keys in its schema, so the key's existence is checked here first.
Status Hive::set_value(std::int64_t key, std::string_view name, ValueType type, std::span<const std::byte> data) {
  return write_statement([&]() -> Status {
    if (!exists_for_write(key)) return Status::KeyDeleted;
    Statement stmt = db_->statement(Sql::SetValue);
    if (!stmt) return step_failure(SQLITE_OK);
    std::string folded = fold_name(name);
    stmt.bind(1, key).bind(2, name).bind(3, folded).bind(4, static_cast<std::int64_t>(type));
    int rc = stmt.bind_blob(5, data).step();
    return rc == SQLITE_DONE ? Status::Ok : step_failure(rc);
  });
}

// sqlite3_changes counts the rows the delete removed; when it is zero, missing_key(key) chooses
// the status.
Status Hive::delete_value(std::int64_t key, std::string_view name) {
  return write_statement([&]() -> Status {
    Statement stmt = db_->statement(Sql::DeleteValue);
    if (!stmt) return step_failure(SQLITE_OK);
    std::string folded = fold_name(name);
    int rc = stmt.bind(1, key).bind(2, folded).step();
    if (rc != SQLITE_DONE) return step_failure(rc);
    return sqlite3_changes(db_->handle()) > 0 ? Status::Ok : missing_key(key);
  });
}

// Takes mutex_ and holds it until the matching end_transaction on the same thread, so other
// threads wait for the whole transaction. A snapshot refuses a nested Write level. A Write scope
// on a read-only hive opens a plain BEGIN, and its writes then fail in write. Each outermost level
// raises transaction_count_, and for a snapshot also snapshot_count_, which leaves caches tagged
// with older counts stale.
Status Hive::begin_transaction(Scope scope) {
  mutex_.lock();
  if (in_snapshot_ && scope == Scope::Write) {
    mutex_.unlock();
    return Status::AccessDenied;
  }
  // A writer takes the write lock at once: upgrading a read later could find that another
  // process wrote meanwhile, and fail.
  const bool write_lock = scope == Scope::Write && writable_;
  const Sql sql = depth_ > 0 ? Sql::SavepointNested : write_lock ? Sql::BeginImmediate : Sql::Begin;
  if (int rc = db_->run(sql); rc != SQLITE_OK) {
    Status status = failure(rc);
    mutex_.unlock();
    return status;
  }
  if (depth_++ == 0) {
    ++transaction_count_;
    in_snapshot_ = scope == Scope::Snapshot;
    if (in_snapshot_) ++snapshot_count_;
  }
  return Status::Ok;
}

// Lowers depth_ first so the outermost level is known. When a snapshot ends, the batch set and the
// batch state are dropped. If SQLite is already in autocommit mode, the transaction was ended for
// it, and a commit reports IoError. A refused or failed commit rolls its level back. mutex_ is
// released last.
Status Hive::end_transaction(bool commit) {
  --depth_;
  const bool outermost = depth_ == 0;
  const bool was_snapshot = in_snapshot_;
  if (outermost && in_snapshot_) {
    subkey_values_ = ValueSet{};  // kept for this snapshot only
    batches_ = {};
  }
  if (outermost) in_snapshot_ = false;
  Status status = Status::Ok;
  if (commit && sqlite3_get_autocommit(db_->handle())) {
    // SQLite ended the transaction itself after an I/O failure: nothing of it was kept.
    set_last_hive_error(Status::IoError, file_.string() + ": the transaction was rolled back after a write failure");
    status = Status::IoError;
  } else if (commit) {
    if (int rc = db_->run(outermost ? Sql::Commit : Sql::ReleaseNested); rc != SQLITE_OK) status = failure(rc);
  }
  if (!commit || status != Status::Ok) roll_back(outermost, Sql::RollbackToNested, Sql::ReleaseNested);
  ++local_writes_;
  if (outermost && commit && status == Status::Ok && !was_snapshot && after_commit_) after_commit_(db_->handle());
  mutex_.unlock();
  return status;
}

}  // namespace platform::registry
