/*
 * Makes and checks the root-owned shared drop folder: create_drop_folder makes it with exactly
 * kDropFolderMode, and drop_folder_concern gives, as message text, why an existing folder is not
 * such a folder.
 */
#include "platform/files/drop_folder.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"

namespace platform::files {

std::error_code create_drop_folder(const std::filesystem::path& folder, bool& created) {
  created = false;
  if (::mkdir(folder.c_str(), kDropFolderMode) != 0)
    return errno == EEXIST ? std::error_code() : std::error_code(errno, std::system_category());
  created = true;
  // The umask took bits away; set them on the folder just made, never on what its name may
  // name by now.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd || ::fchmod(fd.get(), kDropFolderMode) != 0) return {errno, std::system_category()};
  return {};
}

std::string drop_folder_concern(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return "it cannot be examined";
  if (!S_ISDIR(info.st_mode)) return "it is not a folder";
  // Only the permission, set-id and sticky bits are compared; a folder of mode 0777 owned by uid
  // 1000 gives a message naming 1000 and 0777.
  const mode_t mode = info.st_mode & 07777;
  if (info.st_uid == 0 && mode == kDropFolderMode) return {};
  char text[96];
  std::snprintf(text, sizeof text, "it belongs to uid %u with mode %04o, not to root with mode %04o",
                static_cast<unsigned>(info.st_uid), static_cast<unsigned>(mode),
                static_cast<unsigned>(kDropFolderMode));
  return text;
}

}  // namespace platform::files
