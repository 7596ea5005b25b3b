#pragma once
// Private copies of files: a new file with a name of its own in a shared folder, readable and
// writable by its owner only.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <sys/types.h>

#include "platform/files/unique_fd.h"

namespace platform::files {

struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
};

// Copies `source` into a new file named `prefix` followed by six random letters and digits in
// `folder`. The file is created exclusively (never replacing or following anything that is
// there), with mode 0600, handed to `owner` when one is given, and flushed to the disk before
// the call returns. The source must be a regular file.
//
// On any failure no new file remains. Errors: those of the system calls; invalid_argument
// when the source is not a regular file.
[[nodiscard]] std::optional<std::filesystem::path> copy_to_private_file(const std::filesystem::path& source,
                                                                        const std::filesystem::path& folder,
                                                                        std::string_view prefix,
                                                                        std::optional<Owner> owner,
                                                                        std::error_code& ec);

// A private copy not yet flushed to the disk, with the descriptor it was written through, for
// flush_together().
struct UnflushedCopy {
  std::filesystem::path path;
  UniqueFd fd;
};

// As copy_to_private_file, but the copy is left to the caller to flush.
[[nodiscard]] std::optional<UnflushedCopy> copy_to_private_file_unflushed(const std::filesystem::path& source,
                                                                          const std::filesystem::path& folder,
                                                                          std::string_view prefix,
                                                                          std::optional<Owner> owner,
                                                                          std::error_code& ec);

}  // namespace platform::files
