#include "platform/files/roots_alone.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform::files {
namespace {

std::string folder_problem(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return folder.string() + ": " + std::strerror(errno);
  if (info.st_uid != 0) return "the folder " + folder.string() + " does not belong to root";
  const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (others_write && (info.st_mode & S_ISVTX) == 0)
    return "the folder " + folder.string() + " is writable by group or others";
  return {};
}

}  // namespace

std::string why_not_roots_alone(const std::filesystem::path& file) {
  if (!file.is_absolute()) return file.string() + " is not an absolute path";
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return file.string() + ": " + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return file.string() + " is not a regular file";
  if (info.st_uid != 0) return file.string() + " does not belong to root";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return file.string() + " is writable by group or others";
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(file.parent_path(), ec);
  if (ec) return file.parent_path().string() + ": " + ec.message();
  for (std::filesystem::path level = folder;; level = level.parent_path()) {
    if (std::string problem = folder_problem(level); !problem.empty()) return problem;
    if (level == level.root_path()) return {};
  }
}

}  // namespace platform::files
