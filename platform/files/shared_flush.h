#pragma once
// One flush for many new files: instead of waiting for the disk once per file, new files of
// one file system are written without a flush and made durable together by one flush of that
// file system, which takes their contents, their sizes and their names in their folders at
// once.

#include <filesystem>
#include <span>
#include <vector>

#include "platform/files/unique_fd.h"

namespace platform::files {

// Makes the files durable and closes them; per file, 0 when it is on the disk, else the errno
// of the failure. All lie on one file system, in `folder`, in the order they were made: the
// shared flush reports each write-back failure since the first file was opened, so nothing may
// have been written to the others before. Where the shared flush fails, each file is flushed
// on its own (and then the folder), so that only the files that did not reach the disk fail.
std::vector<int> flush_together(std::span<UniqueFd> files, const std::filesystem::path& folder);

}  // namespace platform::files
