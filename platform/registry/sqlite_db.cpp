/*
 * Wraps SQLite for the registry store. sql_text gives the text of each Sql statement. Database
 * prepares each one on first use and keeps it in `cache_`, indexed by the enum. Statement is a
 * short-lived handle that binds parameters, steps and reads columns, then resets the cached
 * statement when it goes away so it can be reused. Keys form a tree through `parent` in table
 * keys. Keys and values are matched by their folded names. Text and blobs are bound without
 * copying, so their buffers must outlive the step.
 */
#include "platform/registry/sqlite_db.h"

#include <sqlite3.h>

namespace platform::registry {
namespace {

const char* sql_text(Sql sql) {
  switch (sql) {
    case Sql::FindChild: return "SELECT id, name FROM keys WHERE parent = ?1 AND name_folded = ?2";
    case Sql::InsertKey: return "INSERT INTO keys(parent, name, name_folded) VALUES(?1, ?2, ?3)";
    case Sql::KeyExists: return "SELECT 1 FROM keys WHERE id = ?1";
    // Children come in folded-name order. ChildNamesFrom resumes that order at a given folded
    // name.
    case Sql::ChildNames: return "SELECT id, name, name_folded FROM keys WHERE parent = ?1 ORDER BY name_folded";
    case Sql::ChildNamesFrom:
      return "SELECT name, name_folded FROM keys WHERE parent = ?1 AND name_folded >= ?2 ORDER BY name_folded";
    case Sql::ChildCount: return "SELECT count(*) FROM keys WHERE parent = ?1";
    case Sql::HasChild: return "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1";
    case Sql::DeleteKey: return "DELETE FROM keys WHERE id = ?1";
    case Sql::DeleteKeyValues: return "DELETE FROM \"values\" WHERE key = ?1";
    case Sql::SubtreeIds:
      // The result includes ?1 itself as well as every key below it.
      return "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
             "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) SELECT id FROM sub";
    // Walks parent links up from ?1 until key 1 or ?2 steps, then returns the steps taken. Key 1
    // gives 0, and a child of key 1 gives 1.
    case Sql::KeyDepth:
      // Levels from the root key (1) down to ?1, counted up to ?2 at most.
      return "WITH RECURSIVE up(id, n) AS (SELECT ?1, 0 UNION ALL SELECT keys.parent, up.n + 1 "
             "FROM keys JOIN up ON keys.id = up.id WHERE up.id <> 1 AND up.n < ?2) SELECT max(n) FROM up";
    case Sql::GetValue: return "SELECT type, data FROM \"values\" WHERE key = ?1 AND name_folded = ?2";
    case Sql::SetValue:
      // An existing value keeps the case of its name, as a key does.
      return "INSERT INTO \"values\"(key, name, name_folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
             "ON CONFLICT(key, name_folded) DO UPDATE SET type = excluded.type, data = excluded.data";
    case Sql::DeleteValue: return "DELETE FROM \"values\" WHERE key = ?1 AND name_folded = ?2";
    case Sql::ValueAt:
      // One value by its position in folded-name order, read through OFFSET.
      return "SELECT name, type, data FROM \"values\" WHERE key = ?1 "
             "ORDER BY name_folded LIMIT 1 OFFSET ?2";
    case Sql::ValueCount: return "SELECT count(*) FROM \"values\" WHERE key = ?1";
    case Sql::KeyValues:
      return "SELECT name, name_folded, type, data FROM \"values\" WHERE key = ?1 "
             "ORDER BY name_folded";
    case Sql::SubkeyValues:
      // Every value of the subkeys from ?2 to ?3 (folded names).
      return "SELECT v.key, v.name, v.name_folded, v.type, v.data FROM keys k "
             "JOIN \"values\" v ON v.key = k.id "
             "WHERE k.parent = ?1 AND k.name_folded >= ?2 AND k.name_folded <= ?3";
    case Sql::LastKeyId: return "SELECT max(id) FROM keys";
    case Sql::ChildNamesMadeBetween:
      // The rows made since ?2 are few: read by their numbers, not through the index of the
      // parent's children, which would walk them all.
      return "SELECT name FROM keys WHERE id > ?2 AND id <= ?3 AND +parent = ?1 ORDER BY id";
    case Sql::DataVersion: return "PRAGMA data_version";
    case Sql::Begin: return "BEGIN";
    // Takes the write lock at the start rather than at the first write.
    case Sql::BeginImmediate: return "BEGIN IMMEDIATE";
    case Sql::Commit: return "COMMIT";
    case Sql::Rollback: return "ROLLBACK";
    case Sql::SavepointNested: return "SAVEPOINT nested";
    case Sql::ReleaseNested: return "RELEASE nested";
    case Sql::RollbackToNested: return "ROLLBACK TO nested";
    case Sql::SavepointWrite: return "SAVEPOINT single_write";
    case Sql::ReleaseWrite: return "RELEASE single_write";
    case Sql::RollbackToWrite: return "ROLLBACK TO single_write";
    case Sql::Count: break;
  }
  // Also reached for Sql::Count. SQLite prepares no statement from an empty text, so the cache
  // slot stays null.
  return "";
}

}  // namespace

Statement::~Statement() {
  // Reset rather than finalized, so the cached statement can run again. Bindings are not cleared
  // by a reset.
  if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_STATIC makes SQLite keep the pointer rather than a copy.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  return *this;
}

Statement& Statement::bind_blob(int index, std::span<const std::byte> data) {
  // A zero-length blob must not bind as NULL: the column is NOT NULL.
  static const std::byte kEmpty{};
  // Static so that its address stays valid for as long as the binding is used.
  const void* bytes = data.empty() ? &kEmpty : data.data();
  sqlite3_bind_blob(stmt_, index, bytes, static_cast<int>(data.size()), SQLITE_STATIC);
  return *this;
}

int Statement::step() { return sqlite3_step(stmt_); }

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::text(int column) const {
  auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  // The text pointer is read before its size, so the size matches the converted text. A NULL
  // column gives an empty view.
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
}

std::span<const std::byte> Statement::blob(int column) const {
  auto* bytes = static_cast<const std::byte*>(sqlite3_column_blob(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  if (bytes == nullptr) return {};
  return {bytes, static_cast<std::size_t>(size)};
}

Database::~Database() {
  // Statements are finalized before the connection is closed.
  for (sqlite3_stmt* stmt : cache_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

Statement Database::statement(Sql sql) {
  // A reference into `cache_`, so a successful prepare is kept for later calls. After a failed
  // prepare the slot is null and the next call tries again.
  sqlite3_stmt*& slot = cache_[static_cast<std::size_t>(sql)];
  if (slot == nullptr &&
      sqlite3_prepare_v3(db_, sql_text(sql), -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK)
    slot = nullptr;
  return Statement(slot);
}

int Database::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

int Database::run(Sql sql) {
  Statement stmt = statement(sql);
  // A failed prepare returns the connection's error code. SQLITE_DONE maps to SQLITE_OK, so a
  // statement that yields a row returns SQLITE_ROW.
  if (!stmt) return error_code();
  const int rc = stmt.step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Database::error_code() const { return sqlite3_extended_errcode(db_); }

const char* Database::error_message() const { return sqlite3_errmsg(db_); }

}  // namespace platform::registry
