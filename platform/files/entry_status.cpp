/*
 * Reads one entry with lstat, so a link is described itself, not its target; any lstat failure
 * gives none.
 */
#include "platform/files/entry_status.h"

#include <sys/stat.h>

namespace platform::files {

std::optional<EntryStatus> entry_status(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return EntryStatus{S_ISREG(info.st_mode), info.st_uid, static_cast<std::uint32_t>(info.st_mode & 07777)};
}

}  // namespace platform::files
