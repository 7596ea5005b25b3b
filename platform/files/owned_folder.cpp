/*
 * Opens a chain of folders one level at a time, each with openat from the descriptor of the level
 * above, refusing links and entries of another owner and, when asked, making missing levels.
 * open_owned_folder works on a duplicate of base, so the caller's descriptor stays open, and the
 * first error stops the walk.
 */
#include "platform/files/owned_folder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

std::error_code last_error() {
  // A link (ELOOP with O_NOFOLLOW) or a file where a folder belongs is refused, not missing.
  if (errno == ELOOP || errno == ENOTDIR) return std::make_error_code(std::errc::operation_not_permitted);
  return {errno, std::system_category()};
}

UniqueFd open_level(int parent, const std::string& name, const FolderRule& rule, std::error_code& ec) {
  // Each name must be exactly one level: an empty name, ".", ".." or one holding a slash could
  // step upward or elsewhere.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(::openat(parent, name.c_str(), kFlags));
  if (!fd && errno == ENOENT && rule.create) {
    // EEXIST means the level appeared after the failed open; the open below then decides whether
    // it is acceptable.
    if (::mkdirat(parent, name.c_str(), rule.mode) != 0 && errno != EEXIST) {
      ec = last_error();
      return {};
    }
    fd.reset(::openat(parent, name.c_str(), kFlags));
    if (fd) (void)::fchmod(fd.get(), rule.mode);  // the umask must not change it
  }
  if (!fd) {
    ec = last_error();
    return {};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    ec = last_error();
    return {};
  }
  if (info.st_uid != rule.owner) {
    ec = std::make_error_code(std::errc::operation_not_permitted);
    return {};
  }
  return fd;
}

}  // namespace

UniqueFd open_owned_folder(int base, std::span<const std::string> names, const FolderRule& rule, std::error_code& ec) {
  ec.clear();
  UniqueFd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (!current) {
    ec = last_error();
    return {};
  }
  for (const std::string& name : names) {
    // Assigning closes the level above only after open_level has finished its openat from it.
    current = open_level(current.get(), name, rule, ec);
    if (ec) return {};
  }
  return current;
}

}  // namespace platform::files
