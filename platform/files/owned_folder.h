#pragma once
// Reaching a folder inside a tree that another user controls, such as a privileged process
// working in a user's home. Its owner may swap any level for a link at any moment, so no
// path is followed: each level is opened relative to the one above it, never through a link,
// and must be a real folder of the expected owner. What is then done through the descriptor
// happens in that folder, whatever its path names by then.

#include <span>
#include <string>
#include <system_error>

#include <sys/types.h>

#include "platform/files/unique_fd.h"

namespace platform::files {

struct FolderRule {
  uid_t owner = 0;      // every level must belong to this user
  bool create = false;  // make missing levels (this process then owns them)
  mode_t mode = 0700;   // for the levels made
};

// Opens `names` one below the other, starting in the folder `base`. Errors:
// operation_not_permitted for a level that is a link, not a folder, or of another owner;
// no_such_file_or_directory for a missing level when none is made; else the system's.
UniqueFd open_owned_folder(int base, std::span<const std::string> names, const FolderRule& rule, std::error_code& ec);

}  // namespace platform::files
