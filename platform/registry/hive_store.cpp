#include "platform/registry/hive_store.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/identity/sid.h"
#include "platform/paths/shared_folders.h"
#include "platform/paths/state_paths.h"
#include "platform/registry/home_hive.h"
#include "platform/registry/machine_hive_copy.h"
#include "platform/registry/pinned_vfs.h"

namespace platform::registry {
namespace fs = std::filesystem;
namespace {

std::atomic<int> g_lock_wait_ms{static_cast<int>(kDefaultLockWait.count())};

struct HiveFile {
  fs::path file;
  bool user_hive = false;
  uid_t owner = 0;  // the user of a user hive
  mode_t file_mode = 0644;
  mode_t folder_mode = 0755;
  bool in_foreign_home = false;  // in the home of a user this process is not (home_hive.h)
  bool readers_copy = false;     // the machine hive's copy, for a process that does not own it
  bool reader_of_hive = false;   // the machine hive itself, for such a process: read-only
};

// Where a hive file was found, and how its database is opened.
struct Located {
  struct stat info {};
  files::UniqueFd folder;  // held for a hive reached through its folder
  std::string open_path;
  const char* vfs = nullptr;  // SQLite's own unless set
};

Status refuse(const fs::path& file, const std::string& why) {
  set_last_hive_error(Status::BadDatabase, file.string() + ": " + why);
  return Status::BadDatabase;
}

Status errno_status(int error) {
  return (error == EACCES || error == EPERM || error == EROFS) ? Status::AccessDenied : Status::IoError;
}

Status io_failure(const fs::path& path, const char* step, int error) {
  const Status status = errno_status(error);
  set_last_hive_error(status, path.string() + ": cannot " + step + ": " + std::strerror(error));
  return status;
}

bool owner_is_accepted(const HiveFile& hive, uid_t uid) {
  if (hive.user_hive) return uid == hive.owner;
  if (uid == 0) return true;
  auto root = paths::state_root();
  struct stat root_info {};
  return root && ::stat(root->c_str(), &root_info) == 0 && root_info.st_uid == uid;
}

Status check_file(const HiveFile& hive, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return refuse(hive.file, "the hive is not a regular file");
  if (!owner_is_accepted(hive, info.st_uid))
    return refuse(hive.file, "the hive file is owned by uid " + std::to_string(info.st_uid) + ", which may not own it");
  return Status::Ok;
}

mode_t folder_mode(const HiveFile& hive, const fs::path& folder) {
  auto root = paths::state_root();
  if (root && folder == *root) return 0755;
  if (hive.user_hive && root && folder == *root / "users") return 0711;
  return hive.folder_mode;
}

// The state root's shared "users" folder, when the hive lies in it.
std::optional<fs::path> shared_users_folder(const HiveFile& hive) {
  auto users = paths::shared_folder("users");
  if (hive.user_hive && users && hive.file.parent_path() == *users) return users;
  return std::nullopt;
}

Status shared_folder_refusal(const fs::path& folder, std::error_code ec) {
  if (ec == std::errc::permission_denied)
    return refuse(folder,
                  "the shared folder is not one of root's or of the state root's owner, or this user "
                  "may not make it (the set-up makes it)");
  return io_failure(folder, "reach the shared folder", ec.value());
}

// `deepest` and its missing parents.
Status make_missing_folders(const HiveFile& hive, const fs::path& deepest) {
  std::vector<fs::path> missing;
  for (fs::path folder = deepest; !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) break;
    missing.push_back(folder);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    mode_t mode = folder_mode(hive, *it);
    if (::mkdir(it->c_str(), mode) != 0) {
      if (errno == EEXIST) continue;  // made by another process just now
      return io_failure(*it, "create folder", errno);
    }
    ::chmod(it->c_str(), mode);  // the umask must not change it
  }
  return Status::Ok;
}

Status make_folders(const HiveFile& hive) {
  auto users = shared_users_folder(hive);
  if (!users) return make_missing_folders(hive, hive.file.parent_path());
  // The state root may still be missing: whoever makes it owns it. The shared folder itself
  // only root or the root's owner makes.
  if (Status status = make_missing_folders(hive, users->parent_path()); status != Status::Ok) return status;
  if (std::error_code ec = paths::make_shared_folder(*users, folder_mode(hive, *users)))
    return shared_folder_refusal(*users, ec);
  return Status::Ok;
}

// Creates an empty file with the hive's mode and owner; an existing file is left alone.
Status create_file(const HiveFile& hive, bool& created) {
  created = false;
  if (hive.user_hive && hive.owner != geteuid() && geteuid() != 0) return Status::AccessDenied;
  if (Status status = make_folders(hive); status != Status::Ok) return status;
  files::UniqueFd fd(::open(hive.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, hive.file_mode));
  if (!fd) return errno == EEXIST ? Status::Ok : io_failure(hive.file, "create the hive", errno);
  Status status = Status::Ok;
  if (::fchmod(fd.get(), hive.file_mode) != 0) status = io_failure(hive.file, "set the mode of", errno);
  if (status == Status::Ok && hive.user_hive && hive.owner != geteuid() &&
      ::fchown(fd.get(), hive.owner, static_cast<gid_t>(-1)) != 0)
    status = io_failure(hive.file, "hand the hive to its user", errno);
  fd.reset();
  if (status != Status::Ok) ::unlink(hive.file.c_str());
  created = status == Status::Ok;
  return status;
}

// Why opening or setting up a hive failed: a lock held elsewhere (Busy), the disk (IoError) or
// the file (BadDatabase). A hive that could not be read or written now is not damaged, and
// says so.
Status open_failure(const HiveFile& hive, const std::string& step, int rc, const char* message) {
  const int primary = rc & 0xFF;
  // SQLITE_PROTOCOL: the WAL's locks stayed taken while SQLite tried to reach the hive.
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL) {
    set_last_hive_error(Status::Busy, hive.file.string() + ": the hive stayed locked by another process");
    return Status::Busy;
  }
  if (primary == SQLITE_IOERR || primary == SQLITE_FULL) {
    set_last_hive_error(Status::IoError, hive.file.string() + ": cannot " + step + ": " + message);
    return Status::IoError;
  }
  return refuse(hive.file,
                (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? "the hive is damaged or not a hive: "
                                                                       : "cannot " + step + ": ") +
                    message);
}

// The machine hive as its owner opens it.
bool is_machine_hive(const HiveFile& hive) { return !hive.user_hive && !hive.readers_copy && !hive.reader_of_hive; }

// A "file:" URI for SQLite that names `path` and marks the file immutable.
std::string immutable_file_uri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri + "?immutable=1";
}

// Switches a writable hive to WAL. Processes that open a new hive at once all make this
// switch, and SQLite answers the losers "busy" at once instead of waiting, so they wait here.
int switch_to_wal(sqlite3* db, int wait_ms) {
  constexpr int kPauseMs = 5;
  for (int waited = 0;; waited += kPauseMs) {
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || waited >= wait_ms) return rc;
    sqlite3_sleep(kPauseMs);
  }
}

// SQLite gives an empty WAL file the hive file's mode whenever it opens it: a hive that was
// read-only for a while (chmod 0400) leaves its WAL read-only, and the first open once the hive
// is writable again would find the WAL so and refuse every change. The WAL files are the hive's
// working files, always writable by its owner: set back before each open, and after a
// read-only one. Only the owner's own files, reached by path, are touched.
void keep_wal_files_writable(const HiveFile& hive) {
  if (hive.readers_copy || hive.reader_of_hive || hive.in_foreign_home) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path file = hive.file.string() + suffix;
    // Through an O_PATH descriptor: closing it drops none of SQLite's locks in this process.
    files::UniqueFd fd(::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 0777) == 0600)
      continue;
    ::chmod(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), 0600);
  }
}

Status open_database(const HiveFile& hive, Located& where, std::shared_ptr<Hive>& out) {
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  std::string open_path = where.open_path;
  if (hive.readers_copy) {
    // Nothing changes a published copy (it is replaced whole), so it is read without a lock.
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI;
    open_path = immutable_file_uri(where.open_path);
  } else if (hive.reader_of_hive) {
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  } else if (is_machine_hive(hive)) {
    close_to_others(hive.file);
  }
  keep_wal_files_writable(hive);
  int rc = sqlite3_open_v2(open_path.c_str(), &raw, flags, where.vfs);
  auto db = std::make_unique<Database>(raw);
  if (rc != SQLITE_OK) {
    if (::access(where.open_path.c_str(), R_OK) != 0)
      return refuse(hive.file, std::string("cannot read the hive: ") + std::strerror(errno));
    return open_failure(hive, "open the hive", rc, sqlite3_errstr(rc));
  }
  sqlite3_extended_result_codes(raw, 1);
  const int wait_ms = g_lock_wait_ms.load();
  sqlite3_busy_timeout(raw, wait_ms);
  const bool writable = sqlite3_db_readonly(raw, "main") == 0;
  auto opened = std::make_shared<Hive>(hive.file, std::move(db), writable, std::move(where.folder));
  if (writable) {
    // WAL lets readers and one writer work at once; FULL makes each commit durable. The WAL
    // files stay after the last close, so that users who may only read the machine hive
    // find them (they cannot create files in its folder).
    rc = switch_to_wal(raw, wait_ms);
    if (rc != SQLITE_OK) return open_failure(hive, "set up the hive's journal", rc, sqlite3_errmsg(raw));
    int persist = 1;
    sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_exec(raw, "PRAGMA journal_size_limit=4194304", nullptr, nullptr, nullptr);
  }
  sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  // Room for a job store of some ten thousand jobs in the page cache (it grows only as used).
  sqlite3_exec(raw, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
  const Status initialised = opened->initialise();  // opens the WAL files
  if (!writable) keep_wal_files_writable(hive);
  if (initialised != Status::Ok) return initialised;
  if (is_machine_hive(hive) && writable) publish_for_readers(hive.file, *opened);
  out = std::move(opened);
  return Status::Ok;
}

Status locate_by_path(const HiveFile& hive, HiveOpen mode, Located& where, bool* created) {
  where.open_path = hive.file.string();
  if (::lstat(hive.file.c_str(), &where.info) == 0) return Status::Ok;
  if (errno != ENOENT) return refuse(hive.file, std::string("cannot reach the hive: ") + std::strerror(errno));
  if (mode == HiveOpen::Existing || hive.readers_copy) return Status::NotFound;
  bool made = false;
  if (Status status = create_file(hive, made); status != Status::Ok) return status;
  if (created != nullptr) *created = made;
  if (::lstat(hive.file.c_str(), &where.info) != 0) return io_failure(hive.file, "examine the hive", errno);
  return Status::Ok;
}

Status locate(const HiveFile& hive, HiveOpen mode, Located& where, bool* created) {
  if (!hive.in_foreign_home) return locate_by_path(hive, mode, where, created);
  HomeHive home;
  bool made = false;
  Status status = locate_home_hive(hive.owner, hive.file, mode == HiveOpen::CreateIfMissing, home, made);
  if (created != nullptr) *created = made;
  if (status != Status::Ok) return status;
  where.info = home.info;
  where.folder = std::move(home.folder);
  where.open_path = std::move(home.open_path);
  where.vfs = pinned_vfs_name();
  return where.vfs ? Status::Ok : refuse(hive.file, "SQLite offers no file system to open the hive through its folder");
}

// A hive in the shared "users" folder keeps its WAL and shared-memory files (PERSIST_WAL),
// since its user cannot make files in that folder. Should they be gone, whoever owns the
// folder (root) makes them again for the user when it opens the hive; the user is told so.
Status check_wal_files(const HiveFile& hive) {
  auto users = shared_users_folder(hive);
  if (!users) return Status::Ok;
  const uid_t self = ::geteuid();
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path file = hive.file.string() + suffix;
    if (hive.owner != self) {
      files::UniqueFd made(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (made && ::fchown(made.get(), hive.owner, static_cast<gid_t>(-1)) != 0) {
        made.reset();
        ::unlink(file.c_str());
      }
      continue;
    }
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 || errno != ENOENT || ::access(users->c_str(), W_OK) == 0) continue;
    set_last_hive_error(Status::IoError,
                        file.string() + " is missing, and only root may make it in " + users->string() +
                            ": the hive is whole; root makes the file again when it next opens the hive "
                            "(for instance with pellanor-reg query HKU\\" +
                            hive.file.stem().string() + ")");
    return Status::IoError;
  }
  return Status::Ok;
}

struct CachedHive {
  std::weak_ptr<Hive> hive;
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
};

std::mutex g_cache_mutex;
std::map<std::string, CachedHive> g_cache;  // the one Hive per file of this process

// The hives used last stay open after their last key closes: a caller that opens, reads and
// closes a key per call would otherwise reopen the database, with a cold cache, every time.
constexpr std::size_t kKeptOpen = 4;
std::deque<std::shared_ptr<Hive>> g_recent;

void keep_open(const std::shared_ptr<Hive>& hive) {
  auto it = std::find(g_recent.begin(), g_recent.end(), hive);
  if (it == g_recent.begin() && it != g_recent.end()) return;
  if (it != g_recent.end()) g_recent.erase(it);
  g_recent.push_front(hive);
  if (g_recent.size() > kKeptOpen) g_recent.pop_back();
}

// The hive this process opened from the file already, while the path still names that file
// and its owner is the one checked then: its folders and journal files were checked when it
// was opened, so one look at the file suffices. A hive in a foreign home is reached only
// through its user's folders, never by path, so it is always looked for anew.
// A hive opened while its file was read-only (chmod 0400) stays so: once the file is writable
// again, the hive is opened anew, so that a change is not refused for a state that is over.
bool read_only_no_more(const HiveFile& hive, const Hive& open) {
  return !open.writable() && !hive.readers_copy && !hive.reader_of_hive &&
         ::faccessat(AT_FDCWD, hive.file.c_str(), W_OK, AT_EACCESS) == 0;
}

std::shared_ptr<Hive> still_open(const HiveFile& hive) {
  if (hive.in_foreign_home) return nullptr;
  auto it = g_cache.find(hive.file.native());
  if (it == g_cache.end()) return nullptr;
  std::shared_ptr<Hive> cached = it->second.hive.lock();
  if (!cached || cached->process() != getpid()) return nullptr;
  struct stat info {};
  if (::lstat(hive.file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != it->second.device ||
      info.st_ino != it->second.inode || info.st_uid != it->second.owner || read_only_no_more(hive, *cached))
    return nullptr;
  return cached;
}

Status open_hive(const HiveFile& hive, HiveOpen mode, std::shared_ptr<Hive>& out, bool* created) {
  if (created != nullptr) *created = false;
  std::lock_guard lock(g_cache_mutex);
  if (auto open = still_open(hive)) {
    keep_open(open);
    out = std::move(open);
    return Status::Ok;
  }
  if (auto users = shared_users_folder(hive)) {
    std::error_code ec = paths::check_shared_folder(*users);
    if (ec && ec != std::errc::no_such_file_or_directory) return shared_folder_refusal(*users, ec);
  }
  Located where;
  if (Status status = locate(hive, mode, where, created); status != Status::Ok) return status;
  const struct stat& info = where.info;
  if (Status status = check_file(hive, info); status != Status::Ok) return status;
  if (Status status = check_wal_files(hive); status != Status::Ok) return status;
  CachedHive& slot = g_cache[hive.file.string()];
  auto cached = slot.hive.lock();
  // A hive opened before a fork, or a file replaced since, is not reused.
  if (cached && cached->process() == getpid() && slot.device == info.st_dev && slot.inode == info.st_ino &&
      !read_only_no_more(hive, *cached)) {
    slot.owner = info.st_uid;
    keep_open(cached);
    out = std::move(cached);
    return Status::Ok;
  }
  if (cached && cached->process() != getpid()) g_recent.clear();  // those of the parent process
  std::shared_ptr<Hive> opened;
  if (Status status = open_database(hive, where, opened); status != Status::Ok) return status;
  slot = CachedHive{opened, info.st_dev, info.st_ino, info.st_uid};
  keep_open(opened);
  out = std::move(opened);
  return Status::Ok;
}

}  // namespace

void set_lock_wait(std::chrono::milliseconds wait) { g_lock_wait_ms.store(static_cast<int>(wait.count())); }

Status open_machine_hive(HiveOpen mode, std::shared_ptr<Hive>& out, bool* created) {
  HiveFile hive;
  hive.file = paths::machine_hive_file();
  hive.file_mode = 0600;
  // The owner of a state root reads a hive that root made there through its copy, as others do.
  struct stat info {};
  const bool made_by_root = geteuid() != 0 && ::lstat(hive.file.c_str(), &info) == 0 && info.st_uid == 0;
  if (!owner_is_accepted(hive, geteuid()) || made_by_root) {
    // The copy is what a reader has. Where its owner could not write it (a full disk) it is
    // older than the hive: a reader that may read the hive's files (they are the owner's alone
    // by default) reads the hive itself instead, for reading only.
    if (copy_is_older_than_hive(hive.file) && may_read_whole_hive(hive.file)) {
      hive.reader_of_hive = true;
      return open_hive(hive, HiveOpen::Existing, out, created);
    }
    hive.file = machine_hive_copy_file(hive.file);
    hive.readers_copy = true;
  }
  return open_hive(hive, mode, out, created);
}

Status open_user_hive(std::string_view sid, HiveOpen mode, std::shared_ptr<Hive>& out, bool* created) {
  auto uid = identity::uid_of_sid(sid);
  if (!uid) return Status::InvalidParameter;
  auto file = paths::user_hive_file(sid);
  if (!file) return Status::NotFound;  // no such user on this system
  HiveFile hive;
  hive.file = *file;
  hive.user_hive = true;
  hive.owner = *uid;
  hive.file_mode = 0600;
  hive.folder_mode = 0700;
  hive.in_foreign_home = !paths::state_root() && *uid != geteuid();
  return open_hive(hive, mode, out, created);
}

std::vector<std::string> existing_user_hives() {
  std::vector<std::string> sids;
  std::error_code ec;
  if (auto root = paths::state_root()) {
    for (const auto& entry : fs::directory_iterator(*root / "users", ec)) {
      fs::path name = entry.path().filename();
      if (name.extension() == ".hive" && identity::is_user_sid(name.stem().string()))
        sids.push_back(name.stem().string());
    }
    return sids;
  }
  setpwent();
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwent_r(&entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    std::string sid = identity::sid_of_uid(found->pw_uid);
    auto file = paths::user_hive_file(sid);
    if (file && fs::exists(*file, ec)) sids.push_back(sid);
  }
  endpwent();
  return sids;
}

}  // namespace platform::registry
