#include "platform/files/private_copy.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"

namespace platform::files {
namespace {

std::error_code errno_code(int err) { return {err, std::system_category()}; }

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// The bytes through this process, from where both files stand.
int copy_through_buffer(int from, int to) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (int err = write_all(to, buffer.data(), static_cast<std::size_t>(got)); err != 0) return err;
  }
}

// The kernel copies within itself where it can: no trip through this process, and on file
// systems that share extents no copy at all. Where it cannot (another file system, a kind of
// file it does not copy) the rest goes through a buffer. A first answer of "nothing" is not
// trusted: some files (in /proc) report no size yet have contents.
int copy_contents(int from, int to) {
  constexpr std::size_t kMostAtOnce = 1 << 30;
  for (bool first = true;; first = false) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kMostAtOnce, 0);
    if (copied > 0) continue;
    if (copied == 0 && !first) return 0;
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    return copy_through_buffer(from, to);
  }
}

// Fills the new file; 0 or the errno of the step that failed.
int fill_new_file(int source, int target, std::optional<Owner> owner) {
  if (::fchmod(target, S_IRUSR | S_IWUSR) != 0) return errno;
  if (owner && ::fchown(target, owner->uid, owner->gid) != 0) return errno;
  return copy_contents(source, target);
}

// The source opened for reading; refused (EINVAL) unless it is a regular file.
UniqueFd open_source(const std::filesystem::path& source, std::error_code& ec) {
  // Non-blocking, so that a FIFO named as the source cannot hold the caller; it is refused
  // below as not being a regular file.
  UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!from) {
    ec = errno_code(errno);
    return {};
  }
  struct stat info {};
  if (::fstat(from.get(), &info) != 0) {
    ec = errno_code(errno);
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    ec = errno_code(EINVAL);
    return {};
  }
  if (int flags = ::fcntl(from.get(), F_GETFL); flags >= 0) ::fcntl(from.get(), F_SETFL, flags & ~O_NONBLOCK);
  return from;
}

}  // namespace

std::optional<UnflushedCopy> copy_to_private_file_unflushed(const std::filesystem::path& source,
                                                            const std::filesystem::path& folder,
                                                            std::string_view prefix, std::optional<Owner> owner,
                                                            std::error_code& ec) {
  ec.clear();
  if (prefix.find('/') != std::string_view::npos || source.empty() || folder.empty()) {
    ec = errno_code(EINVAL);
    return std::nullopt;
  }
  UniqueFd from = open_source(source, ec);
  if (!from) return std::nullopt;

  std::string name = (folder / (std::string(prefix) + "XXXXXX")).string();
  UniqueFd to(::mkostemp(name.data(), O_CLOEXEC));
  if (!to) {
    ec = errno_code(errno);
    return std::nullopt;
  }
  if (int err = fill_new_file(from.get(), to.get(), owner); err != 0) {
    to.reset();
    ::unlink(name.c_str());
    ec = errno_code(err);
    return std::nullopt;
  }
  return UnflushedCopy{std::filesystem::path(name), std::move(to)};
}

std::optional<std::filesystem::path> copy_to_private_file(const std::filesystem::path& source,
                                                          const std::filesystem::path& folder, std::string_view prefix,
                                                          std::optional<Owner> owner, std::error_code& ec) {
  auto copy = copy_to_private_file_unflushed(source, folder, prefix, owner, ec);
  if (!copy) return std::nullopt;
  int err = ::fdatasync(copy->fd.get()) == 0 ? 0 : errno;
  if (int closed = copy->fd.close(); closed != 0 && err == 0) err = closed;
  if (err != 0) {
    ::unlink(copy->path.c_str());
    ec = errno_code(err);
    return std::nullopt;
  }
  return std::move(copy->path);
}

}  // namespace platform::files
