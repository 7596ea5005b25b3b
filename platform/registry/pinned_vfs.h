#pragma once
// A SQLite file system ("VFS") for databases reached through a held folder descriptor, as
// "/proc/self/fd/<N>/<file>". The kernel resolves that path to the folder that was opened and
// checked, whatever its old path names by now. SQLite's own file system would first replace
// the path by the one the link shows, which another user may have changed meanwhile: this
// one takes the path as given and otherwise is SQLite's own ("unix"), journal and WAL files
// included.

namespace platform::registry {

// The VFS name for sqlite3_open_v2, registered on first use; nullptr when SQLite has no
// "unix" file system to build on.
const char* pinned_vfs_name();

}  // namespace platform::registry
