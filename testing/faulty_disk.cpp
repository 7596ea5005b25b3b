/*
 * Wraps SQLite's default file layer in one that passes every call on, except that reads, writes,
 * truncations and syncs first ask injected_error whether to fail instead. The FaultyDisk
 * constructor finds the default layer, fills g_vfs with forwarding functions and registers it as
 * the new default. open_file places the real layer's file right after its own FaultyFile header,
 * in the one block SQLite allocates per file. arm and disarm set g_armed, and the four failing
 * paths of every file opened through this layer read it and count it down.
 */
#include "testing/faulty_disk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>

namespace platform::testing {
namespace {

// The file operations a fault can target; every other file call is passed on and never failed
// here.
enum class Operation { Read, Write, Truncate, Sync };

// Shared by the test thread (arm, disarm) and whatever threads run SQLite, so each field is atomic
// and can be read without a lock.
struct Armed {
  std::atomic<int> kind{-1};  // a DiskFault, -1 when disarmed
  // Counted down by each matching operation; the fault fires on the call that takes it from 1 to
  // 0.
  std::atomic<int> remaining{0};
  std::atomic<bool> fired{false};
};

Armed g_armed;
sqlite3_vfs* g_real = nullptr;  // the default layer that this one wraps

// IoError matches all four operations, DiskFull only writes and truncations, SyncFails only syncs;
// the trailing false covers a kind outside the enum.
bool matches(DiskFault fault, Operation operation) {
  switch (fault) {
    case DiskFault::IoError: return true;
    case DiskFault::DiskFull: return operation == Operation::Write || operation == Operation::Truncate;
    case DiskFault::SyncFails: return operation == Operation::Sync;
  }
  return false;
}

// The error that this operation reports now, or SQLITE_OK to pass it on.
int injected_error(Operation operation) {
  const int kind = g_armed.kind.load();
  if (kind < 0 || !matches(static_cast<DiskFault>(kind), operation)) return SQLITE_OK;
  // With arm(IoError, 3), the first two matching calls see 3 and 2 and pass, the third sees 1 and
  // fails, and later ones see 0, -1 and so on and pass, so the fault fires once; with n of 0 or
  // less it never fires.
  if (g_armed.remaining.fetch_sub(1) != 1) return SQLITE_OK;
  g_armed.fired = true;
  // Disk full reports SQLITE_FULL whatever the operation; the other kinds report the I/O error
  // code of the operation that failed.
  if (static_cast<DiskFault>(kind) == DiskFault::DiskFull) return SQLITE_FULL;
  switch (operation) {
    case Operation::Read: return SQLITE_IOERR_READ;
    case Operation::Write: return SQLITE_IOERR_WRITE;
    case Operation::Truncate: return SQLITE_IOERR_TRUNCATE;
    case Operation::Sync: return SQLITE_IOERR_FSYNC;
  }
  return SQLITE_IOERR;
}

// Our file: the real layer's file follows it in the same allocation.
struct FaultyFile {
  // base comes first, so the sqlite3_file pointer SQLite hands back is also a pointer to this
  // FaultyFile.
  sqlite3_file base;
  // The address just past this header, where the room added in szOsFile holds the real layer's
  // file.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultyFile* faulty(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file); }
sqlite3_file* real_of(sqlite3_file* file) { return faulty(file)->real(); }
const sqlite3_io_methods& real_methods(sqlite3_file* file) { return *real_of(file)->pMethods; }

// Closing is never failed, so the real file is always released.
int close_file(sqlite3_file* file) { return real_methods(file).xClose(real_of(file)); }

int read_file(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (int rc = injected_error(Operation::Read)) return rc;
  return real_methods(file).xRead(real_of(file), buffer, amount, offset);
}

int write_file(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (int rc = injected_error(Operation::Write)) return rc;
  return real_methods(file).xWrite(real_of(file), buffer, amount, offset);
}

int truncate_file(sqlite3_file* file, sqlite3_int64 size) {
  if (int rc = injected_error(Operation::Truncate)) return rc;
  return real_methods(file).xTruncate(real_of(file), size);
}

int sync_file(sqlite3_file* file, int flags) {
  if (int rc = injected_error(Operation::Sync)) return rc;
  return real_methods(file).xSync(real_of(file), flags);
}

// The remaining methods forward unchanged and add no faults.
int file_size(sqlite3_file* file, sqlite3_int64* size) { return real_methods(file).xFileSize(real_of(file), size); }
int lock(sqlite3_file* file, int level) { return real_methods(file).xLock(real_of(file), level); }
int unlock(sqlite3_file* file, int level) { return real_methods(file).xUnlock(real_of(file), level); }
int check_reserved_lock(sqlite3_file* file, int* out) {
  return real_methods(file).xCheckReservedLock(real_of(file), out);
}
int file_control(sqlite3_file* file, int op, void* arg) {
  return real_methods(file).xFileControl(real_of(file), op, arg);
}
int sector_size(sqlite3_file* file) { return real_methods(file).xSectorSize(real_of(file)); }
int device_characteristics(sqlite3_file* file) { return real_methods(file).xDeviceCharacteristics(real_of(file)); }
int shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return real_methods(file).xShmMap(real_of(file), region, size, extend, out);
}
int shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return real_methods(file).xShmLock(real_of(file), offset, n, flags);
}
void shm_barrier(sqlite3_file* file) { real_methods(file).xShmBarrier(real_of(file)); }
int shm_unmap(sqlite3_file* file, int delete_flag) { return real_methods(file).xShmUnmap(real_of(file), delete_flag); }
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return real_methods(file).xFetch(real_of(file), offset, amount, out);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return real_methods(file).xUnfetch(real_of(file), offset, page);
}

// Version 3, so SQLite uses shared memory (WAL) and mapped fetches through this layer.
const sqlite3_io_methods kMethods = {
    3,
    close_file,
    read_file,
    write_file,
    truncate_file,
    sync_file,
    file_size,
    lock,
    unlock,
    check_reserved_lock,
    file_control,
    sector_size,
    device_characteristics,
    shm_map,
    shm_lock,
    shm_barrier,
    shm_unmap,
    fetch,
    unfetch,
};

int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  FaultyFile* ours = faulty(file);
  // If the real open leaves no methods, ours stay null too, so SQLite makes no xClose call on this
  // file.
  ours->base.pMethods = nullptr;
  // The name, flags and result are passed through unchanged; only the file's address differs.
  const int rc = g_real->xOpen(g_real, name, ours->real(), flags, out_flags);
  // The real layer's methods are version 3 (shared memory and fetch) on every Unix build.
  if (ours->real()->pMethods) ours->base.pMethods = &kMethods;
  return rc;
}

// Layer-wide calls go to g_real with g_real as their own layer argument, since its methods expect
// their own object.
int delete_file(sqlite3_vfs*, const char* name, int sync_dir) { return g_real->xDelete(g_real, name, sync_dir); }
int access_file(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real->xFullPathname(g_real, name, size, out);
}
void* dl_open(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void dl_error(sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); }
void (*dl_sym(sqlite3_vfs*, void* library, const char* symbol))(void) {
  return g_real->xDlSym(g_real, library, symbol);
}
void dl_close(sqlite3_vfs*, void* library) { g_real->xDlClose(g_real, library); }
int randomness(sqlite3_vfs*, int size, char* out) { return g_real->xRandomness(g_real, size, out); }
int sleep_for(sqlite3_vfs*, int microseconds) { return g_real->xSleep(g_real, microseconds); }
int current_time(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int last_error(sqlite3_vfs*, int size, char* out) { return g_real->xGetLastError(g_real, size, out); }
int current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

// Static, because SQLite keeps this pointer after registration and uses it for every database
// opened through it.
sqlite3_vfs g_vfs{};

}  // namespace

FaultyDisk::FaultyDisk() {
  // Initializing first ensures the default layer is registered before it is looked up.
  sqlite3_initialize();
  g_real = sqlite3_vfs_find(nullptr);
  if (!g_real || g_real->iVersion < 2) std::abort();  // every Unix build has version 3
  g_vfs.iVersion = 2;
  // SQLite allocates this many bytes per file: our header plus the real layer's size, so a real
  // file of N bytes gets sizeof(FaultyFile) + N.
  g_vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + g_real->szOsFile;
  g_vfs.mxPathname = g_real->mxPathname;
  g_vfs.zName = "pellanor-faulty-disk";
  g_vfs.xOpen = open_file;
  g_vfs.xDelete = delete_file;
  g_vfs.xAccess = access_file;
  g_vfs.xFullPathname = full_pathname;
  g_vfs.xDlOpen = dl_open;
  g_vfs.xDlError = dl_error;
  g_vfs.xDlSym = dl_sym;
  g_vfs.xDlClose = dl_close;
  g_vfs.xRandomness = randomness;
  g_vfs.xSleep = sleep_for;
  g_vfs.xCurrentTime = current_time;
  g_vfs.xGetLastError = last_error;
  g_vfs.xCurrentTimeInt64 = current_time_int64;
  // The 1 makes this the default; databases opened earlier keep their layer.
  sqlite3_vfs_register(&g_vfs, 1);
}

void FaultyDisk::arm(DiskFault fault, int n) {
  // Disarming first means no operation on another thread matches while remaining and fired are
  // reset; kind is set last to arm again.
  g_armed.kind = -1;
  g_armed.fired = false;
  g_armed.remaining = n;
  g_armed.kind = static_cast<int>(fault);
}

bool FaultyDisk::disarm() {
  // After this no fault fires, while fired still tells whether one happened since the last arm.
  g_armed.kind = -1;
  return g_armed.fired.load();
}

FaultyDisk& faulty_disk() {
  static FaultyDisk disk;
  return disk;
}

}  // namespace platform::testing
