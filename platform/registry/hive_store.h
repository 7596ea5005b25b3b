#pragma once
// Where hive files live and how they are opened. Each file is opened once per process; every
// key of it shares that Hive. The four hives used last stay open when their last key closes,
// so that opening a key per call does not reopen the database each time; every open checks
// the file again (owner, and that it is still the same file), and a file found changed is
// checked whole, with its folders, as on its first open.
//
// Files and rights:
// - The machine hive (platform::paths::machine_hive_file) is created with mode 0600 in a
//   folder of mode 0755. It must be owned by root or, under a PELLANOR_ROOT state root, by
//   the owner of that root folder (a private installation belongs to whoever made it).
//   Every other process reads its copy, "<hive>-copy" (0644, machine_hive_copy.h), which
//   that owner keeps up to date; without a copy the machine hive is missing for them.
// - A user's hive (platform::paths::user_hive_file) is created with mode 0600 in a folder of
//   mode 0700 and must be owned by that user. Only root may create the hive of another user.
//   Under a state root it lies in the shared "users" folder (0711, so that each user reaches
//   only the file of their own name), which only root or the root's owner makes, and which is
//   refused when anybody else owns it (platform/paths/shared_folders.h); root hands the new
//   file to its user. In a user's home, a process of another user reaches the hive only
//   through the user's own folders, never through a link, and has a child that became the
//   user make what is missing (home_hive.h).
// - Anything else (another owner, not a regular file, a damaged file) is refused with
//   BadDatabase, and the file is left as it is.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/hive.h"

namespace platform::registry {

enum class HiveOpen { Existing, CreateIfMissing };

// Existing gives NotFound when the file is missing.
Status open_machine_hive(HiveOpen mode, std::shared_ptr<Hive>& out, bool* created = nullptr);
// InvalidParameter when the text is not a canonical user SID.
Status open_user_hive(std::string_view sid, HiveOpen mode, std::shared_ptr<Hive>& out, bool* created = nullptr);

// How long a hive waits for a lock that another connection holds (a writer in another process)
// before the call gives up with Busy. The hives this process opens after a change wait the new
// time; a test that holds a lock on purpose shortens it, and nothing else changes it.
inline constexpr std::chrono::milliseconds kDefaultLockWait{10000};
void set_lock_wait(std::chrono::milliseconds wait);

// The SID texts of the user hives whose files exist.
std::vector<std::string> existing_user_hives();

}  // namespace platform::registry
