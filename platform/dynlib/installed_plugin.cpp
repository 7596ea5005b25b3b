/*
 * Loads a plug-in named by a bare file name from one absolute installation folder. The name is
 * checked first, then the folder is opened, then the file is opened relative to that folder's
 * descriptor without following a final link. The checks are made on that open descriptor, and the
 * same descriptor is handed to Library::load_from_descriptor. When the effective user is root, the
 * folder is opened through files::open_roots_folder, and the file must be owned by root and not
 * writable by group or others. Every failure returns nullopt with a readable reason in `error`.
 */
#include "platform/dynlib/installed_plugin.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/roots_alone.h"
#include "platform/files/unique_fd.h"

namespace platform::dynlib {
namespace {

std::string system_error(std::string_view what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Why a privileged process may not run the file's code; empty when it may.
std::string refusal_for_root(const struct stat& info) {
  if (info.st_uid != 0) return "the file is not owned by root";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "the file is writable by group or others";
  return {};
}

}  // namespace

// Any ".." anywhere is refused, so "a..so" fails as well as "../x". Embedded NULs are refused
// because the name later becomes a C string.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<Library> load_installed_plugin(const std::filesystem::path& folder, std::string_view file_name,
                                             std::string& error) {
  // Used only in error messages. It is built before the name is checked, so it may show a name
  // that is then refused.
  const std::string shown = (folder / std::string(file_name)).string();
  if (!is_plain_file_name(file_name)) {
    error = "\"" + std::string(file_name) + "\" is not a plain file name";
    return std::nullopt;
  }
  if (!folder.is_absolute()) {
    error = "the installation folder \"" + folder.string() + "\" is not an absolute path";
    return std::nullopt;
  }
  // As root, the folder and every folder above it must be root's alone too, reached through
  // no link: else another user could rename or re-point what the name finds.
  std::string problem;
  // Only root goes through open_roots_folder, which puts its reason in `problem`. Other users open
  // the folder directly.
  files::UniqueFd dir = ::geteuid() == 0 ? files::open_roots_folder(folder, problem)
                                         : files::UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    // An empty problem means the failure came from the system, so errno is reported instead.
    error = problem.empty() ? system_error(folder.string(), errno) : "refused: " + problem;
    return std::nullopt;
  }
  // openat resolves the name against the opened folder descriptor, not the path again. O_NOFOLLOW
  // makes a link as the file itself fail.
  files::UniqueFd file(::openat(dir.get(), std::string(file_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) {
    error = system_error(shown, errno);
    return std::nullopt;
  }
  struct stat info {};
  // fstat reads the file already opened, so the checks below describe exactly what gets loaded.
  if (::fstat(file.get(), &info) != 0) {
    error = system_error(shown, errno);
    return std::nullopt;
  }
  std::string refusal = S_ISREG(info.st_mode) ? std::string() : "not a regular file";
  // Ownership and write bits are checked only for root, and only for a regular file.
  if (refusal.empty() && ::geteuid() == 0) refusal = refusal_for_root(info);
  if (!refusal.empty()) {
    error = shown + ": " + refusal;
    return std::nullopt;
  }
  return Library::load_from_descriptor(std::move(file), error);
}

}  // namespace platform::dynlib
