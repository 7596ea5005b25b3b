#pragma once
// Whether a file that a privileged process runs or loads is root's alone: the file is a
// regular file owned by root that group and others cannot write, and so is every folder
// above it, up to "/". A folder that others may write is accepted only with the sticky bit
// (as /tmp): there nobody but root can rename or remove root's entries. Otherwise another
// user could put code of theirs where root will run it.
//
// The path must be the file's real path: a link anywhere on it (or "." and "..") is refused,
// since another user may own the link or re-point it. The walk opens each folder from the one
// above it and checks what it opened, so the file opened is the file checked: a caller that
// must run exactly that file uses the descriptor, never the path again.

#include <filesystem>
#include <string>

#include "platform/files/unique_fd.h"

namespace platform::files {

// The file opened for reading, or none with the reason (for a message) in `problem`.
UniqueFd open_roots_alone(const std::filesystem::path& file, std::string& problem);
// The folder (an O_PATH descriptor for openat), checked as every folder above such a file.
UniqueFd open_roots_folder(const std::filesystem::path& folder, std::string& problem);

// "" when the file is root's alone; else why not, for a message.
std::string why_not_roots_alone(const std::filesystem::path& file);

}  // namespace platform::files
