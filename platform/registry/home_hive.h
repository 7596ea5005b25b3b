#pragma once
// A user's hive in that user's home, reached by a process of another user (root acting for
// the user, without a state root). The user controls every folder below the home and could
// swap any of them for a link at any moment, so nothing there is reached by path:
// - the folders are walked level by level from the home folder, never through a link, and
//   each must be the user's own (platform/files/owned_folder.h);
// - what is missing is made by a child process that has become the user, so this process
//   creates nothing there and hands nothing over;
// - the database is opened through the held folder (platform/registry/pinned_vfs.h).

#include <filesystem>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/files/unique_fd.h"
#include "platform/registry/registry.h"

namespace platform::registry {

struct HomeHive {
  struct stat info {};     // of the hive file
  files::UniqueFd folder;  // the folder that holds it
  std::string open_path;   // the database's path through that folder
};

// Ok with the hive; NotFound when it (or the home) is missing and `create` is false;
// AccessDenied when it is missing and this process may not make it (only root may);
// BadDatabase (with last_hive_error) for a link, a folder of another owner or a home of
// anybody but the user or root. `shown` names the file in messages.
Status locate_home_hive(uid_t owner, const std::filesystem::path& shown, bool create, HomeHive& out, bool& created);

}  // namespace platform::registry
