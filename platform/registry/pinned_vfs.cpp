/*
 * Registers, on first request, a copy of SQLite's "unix" file system under its own name whose only
 * changed method is the full-path step, which copies an absolute path unchanged.
 */
#include "platform/registry/pinned_vfs.h"

#include <cstring>

#include <sqlite3.h>

namespace platform::registry {
namespace {

int path_as_given(sqlite3_vfs*, const char* path, int size, char* out) {
  const std::size_t length = std::strlen(path);
  // Relative paths, and paths too long for SQLite's buffer with their NUL, give SQLITE_CANTOPEN.
  if (path[0] != '/' || length + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, path, length + 1);
  return SQLITE_OK;
}

const char* register_pinned_vfs() {
  sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
  if (unix_vfs == nullptr) return nullptr;
  static sqlite3_vfs pinned = *unix_vfs;  // registered once, for the process's life
  pinned.zName = "pellanor-pinned";
  pinned.pNext = nullptr;
  pinned.xFullPathname = path_as_given;
  return sqlite3_vfs_register(&pinned, 0) == SQLITE_OK ? pinned.zName : nullptr;
}

}  // namespace

const char* pinned_vfs_name() {
  // A static local registers once even with concurrent first calls; a failed registration stays
  // nullptr for later calls.
  static const char* const kName = register_pinned_vfs();
  return kName;
}

}  // namespace platform::registry
