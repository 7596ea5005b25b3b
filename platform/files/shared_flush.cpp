#include "platform/files/shared_flush.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform::files {

namespace {

int sync_error(int result) { return result == 0 ? 0 : errno; }

// Each file's own flush reports the write-back failures of that file since it was opened.
std::vector<int> flush_each(std::span<UniqueFd> files, const std::filesystem::path& folder) {
  std::vector<int> errors;
  errors.reserve(files.size());
  for (UniqueFd& file : files) {
    int error = sync_error(::fdatasync(file.get()));
    if (int closed = file.close(); error == 0) error = closed;
    errors.push_back(error);
  }
  // The names live in the folder. A folder that the caller may not read (the shared spool
  // folder, 1733) cannot be opened to flush: its names then rest on the file system, which
  // writes a new file's name with the file's first flush.
  UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int folder_error = opened ? sync_error(::fsync(opened.get())) : 0;
  for (int& error : errors)
    if (error == 0) error = folder_error;
  return errors;
}

}  // namespace

std::vector<int> flush_together(std::span<UniqueFd> files, const std::filesystem::path& folder) {
  if (files.empty()) return {};
  if (::syncfs(files.front().get()) != 0) return flush_each(files, folder);
  std::vector<int> errors;
  errors.reserve(files.size());
  for (UniqueFd& file : files) errors.push_back(file.close());
  return errors;
}

}  // namespace platform::files
