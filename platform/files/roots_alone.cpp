/*
 * Walks an absolute path from "/" downward, opening each level relative to the descriptor of the
 * level above with O_NOFOLLOW, then checks the opened entry with fstat, so the check and the open
 * concern the same object. Folders are opened with O_PATH and judged by folder_problem; the final
 * entry is opened read-only and judged by file_problem. Any failure leaves a readable reason in
 * problem and returns no descriptor; why_not_roots_alone keeps only that reason.
 */
#include "platform/files/roots_alone.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform::files {
namespace {

namespace fs = std::filesystem;

std::string folder_problem(const fs::path& folder, const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
  if (info.st_uid != 0) return "the folder " + folder.string() + " does not belong to root";
  // Write access for group or others is allowed only with the sticky bit: mode 01777 passes, while
  // 0777 and 0775 are refused.
  const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (others_write && (info.st_mode & S_ISVTX) == 0)
    return "the folder " + folder.string() + " is writable by group or others";
  return {};
}

std::string file_problem(const fs::path& file, const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return file.string() + " is a link";
  if (!S_ISREG(info.st_mode)) return file.string() + " is not a regular file";
  if (info.st_uid != 0) return file.string() + " does not belong to root";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return file.string() + " is writable by group or others";
  return {};
}

std::string system_problem(const fs::path& path) { return path.string() + ": " + std::strerror(errno); }

// Opens `name` below `parent` without following a link, and checks it. `flags` adds to
// O_NOFOLLOW | O_CLOEXEC.
UniqueFd open_checked(int parent, const fs::path& shown, const char* name, int flags, bool folder,
                      std::string& problem) {
  UniqueFd opened(::openat(parent, name, flags | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!opened) {
    // O_NOFOLLOW refuses a final link with ELOOP; an O_PATH open takes the link itself.
    problem = errno == ELOOP ? shown.string() + " is a link" : system_problem(shown);
    return {};
  }
  if (::fstat(opened.get(), &info) != 0) {
    problem = system_problem(shown);
    return {};
  }
  // A link is reported before the kind checks, which would otherwise call it not a folder or not a
  // regular file.
  problem = S_ISLNK(info.st_mode) ? shown.string() + " is a link"
            : folder              ? folder_problem(shown, info)
                                  : file_problem(shown, info);
  if (!problem.empty()) return {};
  return opened;
}

// Every folder from "/" down to `folder`, each checked; the last one's descriptor.
UniqueFd walk_folders(const fs::path& folder, std::string& problem) {
  if (!folder.is_absolute()) {
    problem = folder.string() + " is not an absolute path";
    return {};
  }
  fs::path shown = folder.root_path();
  // Only the root is opened from AT_FDCWD; every later level is opened relative to the descriptor
  // before it.
  UniqueFd current = open_checked(AT_FDCWD, shown, shown.c_str(), O_PATH | O_DIRECTORY, true, problem);
  for (const fs::path& part : folder.relative_path()) {
    // Checked before each part, so a failed open of the previous level ends the walk with its
    // problem kept.
    if (!current) return {};
    if (part.empty()) continue;  // a trailing "/"
    if (part == "." || part == "..") {
      problem = folder.string() + " is not a real path (it holds \".\" or \"..\")";
      return {};
    }
    shown /= part;
    // Assigning closes the level above, which is no longer needed once its child is open.
    current = open_checked(current.get(), shown, part.c_str(), O_PATH, true, problem);
  }
  return current;
}

}  // namespace

UniqueFd open_roots_folder(const fs::path& folder, std::string& problem) {
  problem.clear();
  return walk_folders(folder, problem);
}

UniqueFd open_roots_alone(const fs::path& file, std::string& problem) {
  problem.clear();
  // A path such as "/etc/" has no filename and is refused here.
  if (!file.is_absolute() || !file.has_filename()) {
    problem = file.string() + " is not an absolute path to a file";
    return {};
  }
  const std::string name = file.filename().string();
  if (name == "." || name == "..") {
    problem = file.string() + " is not a real path (it holds \".\" or \"..\")";
    return {};
  }
  UniqueFd folder = walk_folders(file.parent_path(), problem);
  if (!folder) return {};
  // Non-blocking, so that a FIFO put there is refused instead of waited on.
  return open_checked(folder.get(), file, name.c_str(), O_RDONLY | O_NONBLOCK, false, problem);
}

std::string why_not_roots_alone(const fs::path& file) {
  std::string problem;
  // The descriptor is dropped at once; only the reason is kept.
  open_roots_alone(file, problem);
  return problem;
}

}  // namespace platform::files
