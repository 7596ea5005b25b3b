#pragma once
// A job's print file, open for reading while a session sends it. The session opens it once
// the job may go (after the spooler subprocess, when there is one) and closes it when it ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace jobwarden {

class PrintFile {
 public:
  enum class CloseResult { Closed, NotOpen, Failed };

  // False when the file cannot be opened for reading.
  [[nodiscard]] bool open(const std::string& path);
  [[nodiscard]] bool is_open() const { return static_cast<bool>(file_); }
  // The size as the file system reports it now; nothing when it cannot be told.
  [[nodiscard]] std::optional<std::uint64_t> size() const;
  // Up to `capacity` bytes from the current position; 0 at the end; nothing on a read error.
  [[nodiscard]] std::optional<std::size_t> read(char* buffer, std::size_t capacity);
  // The open file's descriptor for a send straight from the file, -1 when none is open. Such a
  // send leaves the read position where it is.
  int descriptor() const;
  // Where the next read starts; nothing when it cannot be told.
  [[nodiscard]] std::optional<std::uint64_t> position() const;
  // Up to `capacity` bytes at `offset`, the read position unmoved; 0 at the end; nothing on a
  // read error.
  [[nodiscard]] std::optional<std::size_t> read_at(char* buffer, std::size_t capacity, std::uint64_t offset) const;
  CloseResult close();
  const std::string& path() const { return path_; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string path_;
};

}  // namespace jobwarden
