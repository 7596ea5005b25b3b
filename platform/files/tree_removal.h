#pragma once
// Removing a folder tree into which others may have written, such as the spool folder that
// every user drops files into, as root. Nothing in the tree is ever followed: the walk goes
// from descriptor to descriptor (never by path, never by changing the working folder), a link
// is removed as a link, and a folder on another file system (a mount point inside the tree)
// is left alone. A user who plants a link to /etc, or swaps a folder for one while the walk
// runs, makes nothing outside the tree go.
//
// The folders above the last name are walked from the file system's root one by one, and a
// link among them is refused: whoever may write to one of them could otherwise plant a link
// that sends the removal elsewhere. Only the last name may be a link (see TopLink).

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::files {

struct RemovalReport {
  std::size_t left = 0;       // entries that stayed (a folder that stayed only because of them is not counted)
  std::string first_problem;  // "<path>: <reason>" of the first of them
  [[nodiscard]] bool complete() const { return left == 0; }
};

enum class TopLink {
  Remove,       // a link at the top is removed itself; what it leads to is not touched
  EmptyTarget,  // a link at the top made by root or by the caller is followed once: the folder
                // it leads to is emptied by the same rules and kept, then the link is removed
};

// Removes the folder with everything in it. What cannot be removed stays, with the folders
// that hold it, and is counted in `report`. Errors, when nothing was removed:
// invalid_argument for "", a relative path, a path with a ".." or the file system's root (also
// when a top link leads there); too_many_symbolic_link_levels when a folder above the top is a
// link; not_a_directory when the top is neither a folder nor a link; no_such_file_or_directory
// when it is missing; else the system's error for the top.
[[nodiscard]] std::error_code remove_folder_tree(const std::filesystem::path& folder, RemovalReport& report,
                                                 TopLink top_link = TopLink::Remove);

}  // namespace platform::files
