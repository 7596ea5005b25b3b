#pragma once
// A thin layer over one SQLite connection: prepared statements kept for the connection's
// life, and a statement guard that resets the statement when it goes out of use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry {

// Every statement the hive runs; texts in sqlite_db.cpp.
enum class Sql {
  FindChild,
  InsertKey,
  KeyExists,
  ChildNames,
  ChildNamesFrom,
  ChildCount,
  HasChild,
  DeleteKey,
  DeleteKeyValues,
  SubtreeIds,
  KeyDepth,
  GetValue,
  SetValue,
  DeleteValue,
  ValueAt,
  ValueCount,
  KeyValues,
  SubkeyValues,
  LastKeyId,
  ChildNamesMadeBetween,
  DataVersion,
  // Transactions, run often: prepared once like the rest.
  Begin,
  BeginImmediate,
  Commit,
  Rollback,
  SavepointNested,
  ReleaseNested,
  RollbackToNested,
  SavepointWrite,
  ReleaseWrite,
  RollbackToWrite,
  Count
};

class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  explicit operator bool() const { return stmt_ != nullptr; }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view text);
  Statement& bind_blob(int index, std::span<const std::byte> data);
  int step();  // SQLITE_ROW, SQLITE_DONE or an error code

  std::int64_t int64(int column) const;
  std::string_view text(int column) const;
  std::span<const std::byte> blob(int column) const;

 private:
  sqlite3_stmt* stmt_;
};

class Database {
 public:
  explicit Database(sqlite3* db) : db_(db) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  sqlite3* handle() const { return db_; }
  // The cached statement; an empty one when it cannot be prepared (see error_code()).
  Statement statement(Sql sql);
  int exec(const char* sql);
  // Runs a cached statement that yields no rows: SQLITE_OK when it ran to its end.
  int run(Sql sql);
  int error_code() const;
  const char* error_message() const;

 private:
  sqlite3* db_;
  std::array<sqlite3_stmt*, static_cast<std::size_t>(Sql::Count)> cache_{};
};

}  // namespace platform::registry
