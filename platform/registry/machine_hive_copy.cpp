#include "platform/registry/machine_hive_copy.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;

fs::path with_suffix(const fs::path& file, const char* suffix) { return file.string() + suffix; }

bool modified_before(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec < b.st_mtim.tv_sec ||
         (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec < b.st_mtim.tv_nsec);
}

// The copy exists and is as new as the hive and its WAL.
bool copy_is_current(const fs::path& hive, const struct stat& copy) {
  for (const char* suffix : {"", "-wal"}) {
    struct stat source {};
    if (::stat(with_suffix(hive, suffix).c_str(), &source) == 0 && modified_before(copy, source)) return false;
  }
  return true;
}

// The copy is missing, not the owner's as it should be, or older than the hive or its WAL.
bool copy_is_stale(const fs::path& hive) {
  struct stat copy {};
  return ::lstat(machine_hive_copy_file(hive).c_str(), &copy) != 0 || !S_ISREG(copy.st_mode) ||
         copy.st_uid != ::geteuid() || (copy.st_mode & 07777) != 0644 || !copy_is_current(hive, copy);
}

// Why this process's last copy failed; nothing once one was written.
std::mutex g_copy_failure_mutex;
std::optional<std::string> g_copy_failure;

void note_copy_outcome(std::optional<std::string> failure) {
  std::lock_guard lock(g_copy_failure_mutex);
  g_copy_failure = std::move(failure);
}

std::string system_reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// Writes the committed hive into a new file and puts it in place of the copy. Copies are made
// one at a time, under a lock only the owner can open, so that an older copy never replaces a
// newer one. A copy that fails leaves the older one (and why in `failure`); the next change or
// open by the owner tries again.
bool write_copy(sqlite3* db, const fs::path& hive, std::string& failure) {
  files::UniqueFd lock(
      ::open(with_suffix(hive, "-copy.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock || ::flock(lock.get(), LOCK_EX) != 0) {
    failure = system_reason("cannot take its lock");
    return false;
  }
  const fs::path fresh = with_suffix(hive, "-copy.new");
  ::unlink(fresh.c_str());
  // Made empty and closed to others first, so that nobody holds a lock on it while it is written.
  files::UniqueFd made(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!made) {
    failure = system_reason(("cannot create " + fresh.string()).c_str());
    return false;
  }
  made.reset();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(stmt, 1, fresh.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
  }
  if (rc != SQLITE_DONE) failure = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_DONE) {
    files::UniqueFd written(::open(fresh.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!written || ::fchmod(written.get(), 0644) != 0 || ::fsync(written.get()) != 0 ||
        ::rename(fresh.c_str(), machine_hive_copy_file(hive).c_str()) != 0)
      failure = system_reason(("cannot put " + fresh.string() + " in place").c_str());
    else
      return true;
  }
  ::unlink(fresh.c_str());
  return false;
}

void publish_copy(sqlite3* db, const fs::path& hive) {
  std::string failure;
  if (write_copy(db, hive, failure))
    note_copy_outcome(std::nullopt);
  else
    note_copy_outcome(machine_hive_copy_file(hive).string() + " (" + failure + ")");
}

}  // namespace

fs::path machine_hive_copy_file(const fs::path& hive) { return with_suffix(hive, "-copy"); }

void close_to_others(const fs::path& hive) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    // Through an O_PATH descriptor: closing it drops none of SQLite's locks in this process,
    // as closing any other descriptor of the file would.
    files::UniqueFd file(::open(with_suffix(hive, suffix).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) == 0)
      continue;
    ::chmod(("/proc/self/fd/" + std::to_string(file.get())).c_str(), info.st_mode & 0700);
  }
}

std::optional<std::string> stale_readers_copy() {
  std::lock_guard lock(g_copy_failure_mutex);
  return g_copy_failure;
}

bool copy_is_older_than_hive(const fs::path& hive) {
  struct stat copy {};
  return ::stat(machine_hive_copy_file(hive).c_str(), &copy) != 0 || !copy_is_current(hive, copy);
}

bool may_read_whole_hive(const fs::path& hive) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = with_suffix(hive, suffix);
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) == 0) continue;
    if (errno == ENOENT && *suffix != '\0') continue;  // no WAL: the hive alone holds everything
    return false;
  }
  return true;
}

void publish_for_readers(const fs::path& file, Hive& hive) {
  if (copy_is_stale(file)) publish_copy(hive.database(), file);
  hive.set_after_commit([file](sqlite3* db) { publish_copy(db, file); });
}

}  // namespace platform::registry
