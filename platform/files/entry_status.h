#pragma once
// What the file system says of one entry, the entry itself when it is a link.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform::files {

struct EntryStatus {
  bool regular = false;  // a regular file, not a link to one
  uid_t owner = 0;
  std::uint32_t mode = 0;  // the permission, set-id and sticky bits (07777)
};

// None when the entry cannot be read (missing, or a folder above it closed to us).
[[nodiscard]] std::optional<EntryStatus> entry_status(const std::filesystem::path& path);

}  // namespace platform::files
