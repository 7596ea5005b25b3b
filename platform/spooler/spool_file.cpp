/*
 * Makes private temporary folders, new spool files in them, and removes a file together with its
 * folder. SpoolFile::create refuses to open anything already there, write() sends whole buffers
 * through partial writes and interrupts, and remove_spool_file undoes both steps.
 */
#include "platform/spooler/spool_file.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform::spooler {

namespace fs = std::filesystem;

namespace {

std::error_code errno_code(int err) { return {err, std::system_category()}; }

}  // namespace

fs::path temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is used; unset, empty or relative gives /tmp.
  return folder && *folder == '/' ? fs::path(folder) : fs::path("/tmp");
}

std::optional<fs::path> make_private_folder(const fs::path& parent, std::string_view prefix, std::error_code& ec) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {  // mkdtemp makes it 0700
    ec = errno_code(errno);
    return std::nullopt;
  }
  ec.clear();
  return fs::path(pattern);
}

std::optional<SpoolFile> SpoolFile::create(const fs::path& folder, std::string_view name, std::error_code& ec) {
  // The name must be a single path component, so the file lands directly in folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  fs::path path = folder / std::string(name);
  // O_EXCL with O_NOFOLLOW fails on any existing entry of that name, symlinks included, instead of
  // opening it.
  files::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    ec = errno_code(errno);
    return std::nullopt;
  }
  ec.clear();
  return SpoolFile(std::move(path), std::move(fd));
}

std::error_code SpoolFile::write(std::span<const std::byte> data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_.get(), data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_code(errno);
    // A write of zero bytes would repeat endlessly, so it ends as EIO.
    if (n == 0) return errno_code(EIO);
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code SpoolFile::close() {
  if (!fd_) return {};
  // The close result is taken as an errno value; zero gives a code that tests false.
  return errno_code(fd_.close());
}

void remove_spool_file(const fs::path& file) {
  std::error_code ignored;
  // Errors are ignored, so a file already gone still lets the folder be removed.
  fs::remove(file, ignored);
  fs::remove(file.parent_path(), ignored);  // only when empty
}

}  // namespace platform::spooler
