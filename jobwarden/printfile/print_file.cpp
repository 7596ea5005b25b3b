#include "jobwarden/printfile/print_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace jobwarden {

bool PrintFile::open(const std::string& path) {
  file_.reset();
  path_ = path;
  std::error_code ec;
  // Only a regular file is a print file: a folder or a device would never end.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  file_.reset(std::fopen(path.c_str(), "rb"));
  // Blocks are read straight into the sender's buffer, without a second copy.
  if (file_) std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  return is_open();
}

// Of the open file: a file deleted after it was opened still has its size.
std::optional<std::uint64_t> PrintFile::size() const {
  if (!file_) return std::nullopt;
  std::FILE* file = file_.get();
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
  const long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0 || end < 0) return std::nullopt;
  return static_cast<std::uint64_t>(end);
}

std::optional<std::size_t> PrintFile::read(char* buffer, std::size_t capacity) {
  if (!file_) return std::nullopt;
  const std::size_t got = std::fread(buffer, 1, capacity, file_.get());
  if (got < capacity && std::ferror(file_.get())) return std::nullopt;
  return got;
}

int PrintFile::descriptor() const { return file_ ? ::fileno(file_.get()) : -1; }

std::optional<std::uint64_t> PrintFile::position() const {
  if (!file_) return std::nullopt;
  const long here = std::ftell(file_.get());
  if (here < 0) return std::nullopt;
  return static_cast<std::uint64_t>(here);
}

std::optional<std::size_t> PrintFile::read_at(char* buffer, std::size_t capacity, std::uint64_t offset) const {
  if (!file_) return std::nullopt;
  const ssize_t got = ::pread(descriptor(), buffer, capacity, static_cast<off_t>(offset));
  if (got < 0) return std::nullopt;
  return static_cast<std::size_t>(got);
}

PrintFile::CloseResult PrintFile::close() {
  if (!file_) return CloseResult::NotOpen;
  std::FILE* file = file_.release();
  return std::fclose(file) == 0 ? CloseResult::Closed : CloseResult::Failed;
}

}  // namespace jobwarden
