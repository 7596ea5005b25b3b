#pragma once
// Whether a file that a privileged process runs or loads is root's alone: the file is a
// regular file owned by root that group and others cannot write, and so is every folder
// above it, up to "/". A folder that others may write is accepted only with the sticky bit
// (as /tmp): there nobody but root can rename or remove root's entries. Otherwise another
// user could put code of theirs where root will run it.

#include <filesystem>
#include <string>

namespace platform::files {

// "" when the file is root's alone; else why not, for a message.
std::string why_not_roots_alone(const std::filesystem::path& file);

}  // namespace platform::files
